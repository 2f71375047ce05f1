#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include "platform/theme_probe.h"

namespace quarlo {

/// The freedesktop desktop portal's "org.freedesktop.appearance" settings: "color-scheme"
/// (2 = light) and "contrast" (1 = high). Both are read once, then kept current from the
/// portal's SettingChanged signal, so asking never waits on the bus; a change is announced.
/// No bus or no portal: dark, high contrast off.
class PortalThemeProbe : public QObject, public ThemeProbe {
    Q_OBJECT

public:
    explicit PortalThemeProbe(QDBusConnection bus = QDBusConnection::sessionBus(),
                              QObject* parent = nullptr);

    bool prefers_light() const override { return light_; }
    bool high_contrast() const override { return high_contrast_; }

private Q_SLOTS:
    void on_setting_changed(const QString& group, const QString& key, const QDBusVariant& value);

private:
    /// True when the value changed.
    bool apply(const QString& key, const QVariant& value);

    bool light_ = false;
    bool high_contrast_ = false;
};

}  // namespace quarlo
