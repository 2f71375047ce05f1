#pragma once

#include "platform/hotkey_backend.h"

#include <QHash>
#include <QList>

namespace quarlo {

/// Records registrations and presses them on demand, on the calling thread. Combinations
/// can be marked as held by another program.
class FakeHotkeyBackend : public HotkeyBackend {
public:
    /// Another program holds the combination from now on.
    void take(const ParsedHotkey& hotkey) { taken_.append(hotkey); }
    /// Presses the combination as the user would; false when nobody registered it.
    bool press(const ParsedHotkey& hotkey);
    std::optional<ParsedHotkey> registered(int id) const;
    int registration_count() const { return int(registered_.size()); }

    Registration register_hotkey(int id, const ParsedHotkey& hotkey,
                                 std::function<void()> on_press) override;
    void unregister_hotkey(int id) override;

private:
    struct Entry {
        ParsedHotkey hotkey;
        std::function<void()> on_press;
    };
    QHash<int, Entry> registered_;
    QList<ParsedHotkey> taken_;
};

}  // namespace quarlo
