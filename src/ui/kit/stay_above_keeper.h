#pragma once
// Keeps the program's own windows above its stay-on-top panel. The panel lies in the window
// manager's layer above ordinary windows: a dialog or window opened while it is up would open
// beneath it, and a modal window that was up before it showed would stay beneath it and leave
// it frozen. Such windows are lifted into the panel's layer for as long as the panel is up.

#include "platform/window_chrome.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace quarlo {

class StayAboveKeeper : public QObject {
    Q_OBJECT

public:
    /// Watches every window of the application on behalf of `anchor`, whose child it becomes;
    /// it does something only while `anchor` has the stay-on-top flag.
    explicit StayAboveKeeper(QWidget* anchor, WindowChrome& chrome = window_chrome());

    /// Windows lifted during the anchor's current showing that are still shown.
    QList<QWidget*> lifted_windows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool anchor_on_top() const;
    bool blocks_anchor(const QWidget* modal) const;
    /// Lifts a shown window above the anchor: into its layer unless the window stays on top
    /// by its own flag, then to the front.
    void lift(QWidget* window, bool activate);
    /// The modal window that keeps the anchor from input comes above it, with the modal
    /// windows it was opened from, and takes the input.
    void lift_blocking_modals();
    /// The anchor went: the windows lifted for it return to the ordinary layer.
    void lower_lifted();

    QWidget* anchor_;
    WindowChrome& chrome_;
    QList<QPointer<QWidget>> lifted_;
};

}  // namespace quarlo
