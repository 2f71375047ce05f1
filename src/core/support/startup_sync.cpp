/*
 * Compares the login entry on disk with the stored setting and brings the two together.
 * plan_startup_sync makes the decision from plain values; the getter only reports its result,
 * while apply_startup_preference carries it out. Changes go to the entry first and the setting
 * second, and a failed settings write triggers an undo of the entry.
 */
#include "core/support/startup_sync.h"

#include "platform/autostart.h"
#include "utils/config_manager.h"
#include "utils/runtime.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartup, "startup")

namespace quarlo {
namespace {

// Text goes through flag_word, and an unknown word counts as false. Numbers are true unless zero,
// lists and maps unless empty; any other type, including a null value, is false.
bool stored_truth(const QVariant& value) {
    if (value.typeId() == QMetaType::QString)
        return flag_word(value.toString()).value_or(false);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    case QMetaType::QVariantList:
        return !value.toList().isEmpty();
    case QMetaType::QVariantMap:
        return !value.toMap().isEmpty();
    default:
        return false;
    }
}

}  // namespace

StartupSyncPlan plan_startup_sync(const QVariantMap& config, bool packaged, bool shortcut_exists,
                                  bool shortcut_current) {
    // A build-folder run shares the settings of an installed copy: it shows what is on disk and
    // writes an entry only when the user asks for one.
    if (!packaged)
        return {shortcut_exists, false, false};
    // Tests for the key, not its value: a stored null counts as a choice and reads as off. Only a
    // missing key turns the default on and asks for it to be stored.
    if (!config.contains(keys::STARTUP_ENABLED))
        return {true, !shortcut_current, true};
    const bool enabled = stored_truth(config.value(keys::STARTUP_ENABLED));
    // When on, an outdated entry is rewritten just like a missing one; when off, any existing
    // entry has to go, current or not.
    return {enabled, enabled ? !shortcut_current : shortcut_exists, false};
}

StartupSync::StartupSync(Autostart& autostart, ConfigManager& store)
    : autostart_(autostart), store_(store) {}

bool StartupSync::is_startup_shortcut_current() const {
    return autostart_.is_current(startup_shortcut_details());
}

bool StartupSync::write_startup_shortcut(bool enabled) {
    if (!enabled) {
        if (!autostart_.remove())
            qCWarning(lcStartup, "Startup shortcut update failed: %s", "cannot remove the entry");
        // The disk decides, not the result of remove(): if no entry is left, the removal counts as
        // done.
        return !autostart_.exists();
    }
    const StartupShortcut details = startup_shortcut_details();
    // Checked before writing, so a missing program leaves the present entry untouched.
    if (!QFileInfo(details.target).isFile()) {
        qCWarning(lcStartup, "Windowed startup target is unavailable: %s", qUtf8Printable(details.target));
        return false;
    }
    if (!autostart_.write(details)) {
        qCWarning(lcStartup, "Startup shortcut update failed: %s",
                  qUtf8Printable(QStringLiteral("cannot write ") + autostart_.entry_path()));
        return false;
    }
    return autostart_.exists();
}

bool StartupSync::get_startup_enabled(bool packaged) const {
    return plan_startup_sync(store_.all(), packaged, autostart_.exists(), is_startup_shortcut_current())
        .enabled;
}

bool StartupSync::set_startup_enabled(bool enabled) {
    // Must be read before the write below, since it tells the undo whether to write or remove the
    // entry.
    const bool existed = autostart_.exists();
    if (!write_startup_shortcut(enabled))
        return false;
    if (!store_.set(keys::STARTUP_ENABLED, enabled)) {
        write_startup_shortcut(existed);
        return false;
    }
    return true;
}

bool StartupSync::apply_startup_preference(bool packaged) {
    const bool existed = autostart_.exists();
    const StartupSyncPlan plan =
        plan_startup_sync(store_.all(), packaged, existed, is_startup_shortcut_current());
    // On failure the default is not stored either, so the key stays missing and the next run plans
    // the same step again.
    if (plan.apply_shortcut && !write_startup_shortcut(plan.enabled))
        return false;
    if (plan.persist_default && !store_.set(keys::STARTUP_ENABLED, plan.enabled)) {
        // Undoes the entry only if this call changed it.
        if (plan.apply_shortcut)
            write_startup_shortcut(existed);
        return false;
    }
    return true;
}

}  // namespace quarlo
