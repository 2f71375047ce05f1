#pragma once
// Fitting of short dialogs: a width within bounds so translated texts wrap predictably, a
// height derived from the wrapped labels and the layout, then a fixed size that late layout
// requests cannot loosen. Fitted dialogs are never remembered by the geometry manager.

#include <QSize>

#include <optional>

class QDialog;

namespace quarlo {

struct DialogFit {
    int min_width = 360;
    /// The width to aim for; none (or 0) takes the layout's natural width.
    std::optional<int> preferred_width;
    int max_width = 620;
    bool center = true;
};

/// Fits and locks the dialog once its contents are complete and before it is shown; returns
/// the size it fixed. Fitting again replaces the size. The width takes the whole window title
/// when the screen has room for it, beyond `fit.max_width` if need be.
QSize lock_dialog_to_content(QDialog* dialog, const DialogFit& fit = {});

/// The width a window needs for the window manager to show its whole title: the title as the
/// toolkit hands it over (the application's name added), in a bold face of at least the size
/// window managers commonly give titles, and room for the frame's icon and buttons.
int title_width_needed(const QWidget* window);

}  // namespace quarlo
