#pragma once

class QFrame;
class QWidget;

namespace quarlo {

/// A horizontal line 1 px high in the border colour, between the parts of a help card.
QFrame* help_separator(QWidget* parent = nullptr);

}  // namespace quarlo
