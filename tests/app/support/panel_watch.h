#pragma once
// Presses the panel hotkey through XTest and times, on a display connection of its own,
// how long the program takes to map its panel: no helper process start in the figure.

#include <QtGlobal>

struct _XDisplay;

class PanelWatch {
public:
    /// `panel`: the panel's X window, known once it was shown once.
    explicit PanelWatch(quint64 panel);
    ~PanelWatch();
    PanelWatch(const PanelWatch&) = delete;
    PanelWatch& operator=(const PanelWatch&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    /// Milliseconds from alt+v to the panel mapped; -1 when it is not mapped within 5 s.
    qint64 msUntilMappedOnHotkey();
    /// Presses alt+v and waits for the panel to be unmapped.
    bool hideOnHotkey();

private:
    void pressHotkey();
    bool waitFor(int event_type, int timeout_ms);

    _XDisplay* display_ = nullptr;
    quint64 panel_ = 0;
};
