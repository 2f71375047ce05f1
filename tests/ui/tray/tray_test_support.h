#pragma once
// What both tray suites share: callbacks that record their calls, menu entries found by
// their translation key, a hand that answers the next modal dialog, and icon pixels.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

#include "support/dialog_hand.h"
#include "ui/tray/quarlo_clipboard_tray.h"
#include "utils/translator.h"

namespace quarlo::test {

/// Callbacks that append their name ("pause:15", "pause:none") to `calls`.
struct CallLog {
    QStringList calls;
    int removed = 7;

    QuarloClipboardTray::Callbacks callbacks() {
        const auto note = [this](const char* name) {
            return [this, name] { calls << QString::fromLatin1(name); };
        };
        QuarloClipboardTray::Callbacks c;
        c.on_open = note("open");
        c.on_settings = note("settings");
        c.on_clear = [this](const QuarloClipboardTray::ClearDone& done) {
            calls << QStringLiteral("clear");
            done(removed);
        };
        c.on_donate = note("donate");
        c.on_help = note("help");
        c.on_new_item = note("new_item");
        c.on_x = note("x");
        c.on_pause = [this](std::optional<int> minutes) {
            calls << QStringLiteral("pause:%1")
                         .arg(minutes ? QString::number(*minutes) : QStringLiteral("none"));
        };
        c.on_resume = note("resume");
        c.on_exit = note("exit");
        return c;
    }
};

/// The entry of `menu` or of its submenus whose text is the translation of `key`.
inline QAction* action_for(QMenu* menu, const QString& key) {
    const QString text = i18n::get(key);
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction* inner = action_for(action->menu(), key))
                return inner;
        }
    }
    return nullptr;
}

/// The dialog's button showing the translation of `key`.
inline QPushButton* button_for(QDialog* dialog, const QString& key) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == i18n::get(key))
            return button;
    }
    return nullptr;
}

inline QColor icon_pixel(const QIcon& icon, int x, int y) {
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    return image.isNull() ? QColor() : image.pixelColor(x, y);
}

/// An icon of one colour, 32 px square.
inline QIcon solid_icon(const QColor& color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(color);
    return QIcon(pixmap);
}

}  // namespace quarlo::test
