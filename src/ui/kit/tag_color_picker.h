#pragma once
// Picks one of the tag colours, optionally with a leading "none" entry whose data is empty. The
// entries' data is the colour code; their texts show it left to right in every language.

#include "ui/kit/no_wheel_combo_box.h"

#include <optional>

namespace quarlo {

class TagColorPicker : public NoWheelComboBox {
    Q_OBJECT
public:
    explicit TagColorPicker(QWidget* parent = nullptr,
                            const std::optional<QString>& none_label = std::nullopt);

    /// Selects the first entry whose data is exactly `color` (a null or empty text: the none
    /// entry); keeps the selection when no entry matches.
    void select_color(const QString& color);
};

}  // namespace quarlo
