#pragma once
// The first-run greeting under the header: shown at a showing of the panel while the
// `first_run` setting is on, until the user dismisses it.

#include <QFrame>

namespace quarlo {

class ConfigManager;

class WelcomeBanner : public QFrame {
    Q_OBJECT

public:
    WelcomeBanner(ConfigManager& settings, QWidget* parent);

    /// Shows the banner when `first_run` is on now; never hides it.
    void show_if_first_run();

private:
    /// "Got it": hides the banner and turns `first_run` off (a failed write changes nothing
    /// on screen).
    void dismiss();

    ConfigManager& settings_;
};

}  // namespace quarlo
