#pragma once

#include "platform/autostart.h"

namespace quarlo {

/// An in-memory autostart entry whose writes and removals can be made to fail.
class FakeAutostart : public Autostart {
public:
    QString entry_path() const override { return QStringLiteral("fake:autostart"); }
    bool exists() const override { return entry.has_value(); }
    std::optional<StartupShortcut> read() const override { return entry; }
    bool write(const StartupShortcut& shortcut) override;
    bool remove() override;

    std::optional<StartupShortcut> entry;
    bool fail_writes = false;
    int writes = 0;
    int removals = 0;
};

}  // namespace quarlo
