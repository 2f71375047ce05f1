#pragma once
// Which keys paste into a window. Most programs paste the clipboard on Ctrl+V; terminal
// emulators do not (Ctrl+V is a character there) and are told by their window class: the
// built-in table, under the user's own entries in the settings.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <Qt>

namespace quarlo {

struct PasteKeys {
    /// Modifiers first, then the key.
    QList<Qt::Key> keys;
    /// The keys paste the primary selection, which must then hold the entry too.
    bool reads_primary = false;
    /// The keys as the table writes them ("ctrl+shift+v"), for the log.
    QString text;
};

/// The keys for a window of class `window_class` (WM_CLASS: its instance and class names,
/// compared without regard to case). `user_table` is the `stack_paste_keys` setting: a map of
/// class names to key texts, "primary:" before the keys when they paste the primary selection.
/// Its entries come before the built-in ones; an entry that names no keys is passed over.
PasteKeys paste_keys_for(const QStringList& window_class, const QVariant& user_table);

}  // namespace quarlo
