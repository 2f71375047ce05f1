#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace quarlo {

/// The small cross beside a panel search field; hidden until the field has text.
QPushButton* make_search_clear_button(const QString& object_name, QWidget* parent);

}  // namespace quarlo
