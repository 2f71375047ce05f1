/*
 * Keeps two flags, light preference and high contrast, in step with the desktop portal. The
 * constructor subscribes to the change signal and then reads both settings with blocking calls;
 * later signals arrive in the slot. Both routes end in apply, which updates a flag and tells
 * whether it moved, and only the slot announces a change.
 */
#include "platform/x11/portal_theme_probe.h"

#include <QDBusMessage>

namespace quarlo {

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SETTINGS = QStringLiteral("org.freedesktop.portal.Settings");
const QString APPEARANCE = QStringLiteral("org.freedesktop.appearance");
const QString COLOR_SCHEME = QStringLiteral("color-scheme");
const QString CONTRAST = QStringLiteral("contrast");

// A portal that does not answer must not hold up the start for long.
constexpr int READ_TIMEOUT_MS = 500;
constexpr uint PREFER_LIGHT = 2;
constexpr uint HIGH_CONTRAST = 1;

// Read answers with the value wrapped in one more variant than the signal carries.
std::optional<uint> unsigned_value(QVariant value) {
    // Peels at most two variant layers and stops early at a plain value. The slot has already
    // removed the signal's own wrapper, so a plain number from there passes straight through.
    for (int depth = 0; depth < 2 && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    if (value.metaType() == QMetaType::fromType<uint>() ||
        value.metaType() == QMetaType::fromType<int>())
        return value.toUInt();
    return std::nullopt;
}

}  // namespace

PortalThemeProbe::PortalThemeProbe(QDBusConnection bus, QObject* parent) : QObject(parent) {
    if (!bus.isConnected())
        return;
    // Subscribing before the reads means a change made between the two is not missed.
    bus.connect(SERVICE, PATH, SETTINGS, QStringLiteral("SettingChanged"), this,
                SLOT(on_setting_changed(QString, QString, QDBusVariant)));
    for (const QString& key : {COLOR_SCHEME, CONTRAST}) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(SERVICE, PATH, SETTINGS, QStringLiteral("Read"));
        call << APPEARANCE << key;
        // Blocks the constructing thread. With the break below, a portal that is silent on the
        // first key costs one 500 ms wait, not two.
        const QDBusMessage reply = bus.call(call, QDBus::Block, READ_TIMEOUT_MS);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            apply(key, reply.arguments().constFirst());
            continue;
        }
        // An unknown key is answered at once; silence means the portal is stuck.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            break;
    }
}

void PortalThemeProbe::on_setting_changed(const QString& group, const QString& key,
                                          const QDBusVariant& value) {
    // The group is checked first, so a key of the same name in another group cannot touch the
    // flags.
    if (group == APPEARANCE && apply(key, value.variant()))
        notify_change();
}

bool PortalThemeProbe::apply(const QString& key, const QVariant& value) {
    const std::optional<uint> number = unsigned_value(value);
    bool* field = key == COLOR_SCHEME ? &light_ : key == CONTRAST ? &high_contrast_ : nullptr;
    if (!field)
        return false;
    // An empty optional equals no number, so a value of an unexpected type clears the flag. For
    // color-scheme, 2 sets light_, while going from 0 to 1 leaves it false and counts as no
    // change.
    const bool now = number == (key == COLOR_SCHEME ? PREFER_LIGHT : HIGH_CONTRAST);
    const bool changed = *field != now;
    *field = now;
    return changed;
}

std::unique_ptr<ThemeProbe> create_theme_probe() {
    return std::make_unique<PortalThemeProbe>();
}

}  // namespace quarlo
