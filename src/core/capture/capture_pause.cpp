#include "core/capture/capture_pause.h"

#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/local_time_text.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace quarlo {
namespace {

const QString STORED_FORMAT = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss");

QDateTime read_until(const QString& value) {
    if (value.size() < 19)
        return {};
    QDateTime time = QDateTime::fromString(value.left(19), STORED_FORMAT);
    if (!time.isValid())
        return {};
    time.setTimeZone(QTimeZone::utc());
    return time;
}

QString text_of(const QVariant& value) {
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// The pause as the settings file holds it now.
PauseState read_state(const ConfigManager& store) {
    const QVariantMap all = store.all();
    return {variant_to_bool(all.value(keys::CLIPBOARD_PAUSED), false),
            text_of(all.value(keys::CLIPBOARD_PAUSE_UNTIL)),
            text_of(all.value(keys::CLIPBOARD_PAUSE_MODE))};
}

}  // namespace

PauseState get_pause_state(ConfigManager& store, const Clock& clock) {
    const PauseState state = read_state(store);
    if (state.paused && !state.until.isEmpty()) {
        const QDateTime until = read_until(state.until);
        // The end has passed: capture goes on even if the settings cannot be rewritten.
        if (!until.isValid() || until <= clock.now_utc()) {
            resume_clipboard(store);
            return {};
        }
    }
    return state;
}

PauseState pause_clipboard(ConfigManager& store, const Clock& clock, std::optional<int> minutes,
                           const QString& mode) {
    const QString until =
        minutes ? clock.now_utc().addSecs(qint64(std::max(1, *minutes)) * 60).toString(
                      STORED_FORMAT + QStringLiteral("'Z'"))
                : QString();
    store.update({{keys::CLIPBOARD_PAUSED, true},
                  {keys::CLIPBOARD_PAUSE_UNTIL, until},
                  {keys::CLIPBOARD_PAUSE_MODE, mode}});
    // Read back, so a failed write shows as "not paused" instead of a pause that isn't.
    return read_state(store);
}

PauseState resume_clipboard(ConfigManager& store) {
    store.update({{keys::CLIPBOARD_PAUSED, false},
                  {keys::CLIPBOARD_PAUSE_UNTIL, QString()},
                  {keys::CLIPBOARD_PAUSE_MODE, QString()}});
    return read_state(store);
}

QString format_pause_until_local(const QString& value) {
    const QDateTime until = read_until(value);
    return until.isValid() ? local_time_of_day_text(until) : QString();
}

}  // namespace quarlo
