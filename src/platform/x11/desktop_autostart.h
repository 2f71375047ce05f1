#pragma once

#include "platform/autostart.h"

namespace quarlo {

/// A freedesktop autostart entry "<dir>/Quarlo Clipboard.desktop", with the installed
/// desktop entry's icon.
class DesktopAutostart : public Autostart {
public:
    explicit DesktopAutostart(QString dir);

    QString entry_path() const override;
    bool exists() const override;
    std::optional<StartupShortcut> read() const override;
    bool write(const StartupShortcut& shortcut) override;
    bool remove() override;

private:
    QString dir_;
};

}  // namespace quarlo
