#pragma once
// The notice under the header while capture is paused, with its end time when it has one and
// a button that resumes capture.

#include <QFrame>

class QLabel;

namespace quarlo {

class Clock;
class ConfigManager;

class PauseBanner : public QFrame {
    Q_OBJECT

public:
    PauseBanner(ConfigManager& settings, const Clock& clock, QWidget* parent);

    /// Reads the pause state (which ends a pause whose end has passed) and shows the banner
    /// exactly while capture is paused.
    void refresh();
    QString text() const;

Q_SIGNALS:
    /// The user resumed capture with the banner's button; the banner is hidden already.
    void resumed();

private:
    void resume();

    ConfigManager& settings_;
    const Clock& clock_;
    QLabel* label_;
};

}  // namespace quarlo
