#pragma once
// Presses the panel hotkey (or Escape) through XTest and times, on a display connection of
// its own, how long the program takes to map or unmap its panel: no helper process start in
// the figure.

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
    /// Milliseconds from Escape to the panel unmapped; -1 when it is still mapped after 5 s.
    qint64 msUntilUnmappedOnEscape();

private:
    void pressHotkey();
    void pressKey(unsigned long keysym);
    bool waitFor(int event_type, int timeout_ms);

    _XDisplay* display_ = nullptr;
    quint64 panel_ = 0;
};
