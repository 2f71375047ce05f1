#pragma once
// Tooltips of widgets shown in a rounded popup of the program's own instead of the toolkit's
// square-backed one.

#include <QObject>
#include <QPoint>
#include <QTimer>

class QApplication;
class QWidget;

namespace quarlo {

/// Application-wide event filter: a widget's own tooltip opens the rounded popup beside the
/// cursor for 7 s, until the next press, key, wheel turn or window deactivation. Widgets
/// without a tooltip of their own (item views' per-item tips) are left to the toolkit.
class RoundedToolTipFilter : public QObject {
    Q_OBJECT

public:
    explicit RoundedToolTipFilter(QObject* parent = nullptr);
    ~RoundedToolTipFilter() override;

    /// The one tooltip popup, created with the filter and reused for every tooltip.
    QWidget* popup() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Popup;
    Popup* popup_;
    QTimer hide_timer_;
};

/// Creates a filter owned by `app`, installs it on the whole application and returns it.
RoundedToolTipFilter* install_rounded_tooltips(QApplication* app);

}  // namespace quarlo
