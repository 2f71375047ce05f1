// The settings file and the install defaults as anyone may have left them, read the way the
// program reads them: the typed readers, the pause state, the privacy rules over a copied
// text, the paste keys of terminals, and a write, after which every key read before is
// still there.
//
// The input is NUL-separated: settings file, install defaults (absent without a first NUL),
// and the copied text the privacy rules judge (its words also name a window class).

#include "core/capture/capture_pause.h"
#include "core/capture/file_snapshot.h"
#include "core/input/paste_keys.h"
#include "support/fuzz_world.h"
#include "utils/config_manager.h"
#include "utils/hotkey_text.h"
#include "utils/manual_clock.h"
#include "utils/privacy_rules.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

#include <QDateTime>
#include <QSet>

namespace {

using namespace quarlo;

void read_typed(const ConfigManager& settings, const QString& key, const QVariant& value) {
    variant_to_bool(value, false);
    variant_to_int(value, 0, -100000, 100000);
    variant_to_number(value);
    snapshot_limit_from_setting(value);
    setting_bool(settings, key, true);
    setting_int(settings, key, 7, 1, 100000);
    setting_text(settings, key, QStringLiteral("fallback"));
    setting_text_list(settings, key);
    if (value.typeId() == QMetaType::QString) {
        flag_word(value.toString());
        parse_hotkey(value.toString());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    const QList<QByteArray> parts = fuzz::input_bytes(data, size).split('\0');
    const QString config = fuzz::write_private_file(QStringLiteral("settings/config.json"), parts.at(0));
    const QString defaults = fuzz::private_path(QStringLiteral("settings/install_defaults.json"));
    if (parts.size() > 1)
        fuzz::write_private_file(QStringLiteral("settings/install_defaults.json"), parts.at(1));
    const QString clip = parts.size() > 2 ? QString::fromUtf8(parts.at(2)) : QString();

    ConfigManager settings(config, defaults);
    const QVariantMap before = settings.all();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        read_typed(settings, it.key(), it.value());
    const ManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC));
    get_pause_state(settings, clock);
    should_store_clip(clip, QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"),
                      QStringLiteral("text"), before);
    paste_keys_for({QStringLiteral("urxvt"), QStringLiteral("URxvt")},
                   before.value(keys::STACK_PASTE_KEYS));
    paste_keys_for(clip.split(QLatin1Char(' ')), before.value(keys::STACK_PASTE_KEYS));

    if (!settings.set(QStringLiteral("fuzz_probe"), QStringLiteral("written")))
        fuzz::fail("a setting could not be written");
    const QVariantMap after = settings.all();
    if (after.value(QStringLiteral("fuzz_probe")) != QStringLiteral("written"))
        fuzz::fail("a written setting does not read back");
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            fuzz::fail("a write lost a setting");
    }
    fuzz::remove_private_path(QStringLiteral("settings"));
    return 0;
}
