#pragma once
// Saves what the X session shows of an area as `name`.png in QUARLO_SHOT_DIR, when that is set;
// screenshot suites write their pictures through it.

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QtTest>

namespace quarlo::test {

inline void save_screen_area(const QRect& area, const QString& name) {
    const QString dir = qEnvironmentVariable("QUARLO_SHOT_DIR");
    if (dir.isEmpty())
        return;
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    QVERIFY(shot.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
}

// The window with its frame, once pending paints have run.
inline void save_window_shot(const QWidget& window, const QString& name) {
    QCoreApplication::processEvents();
    save_screen_area(window.frameGeometry(), name);
}

}  // namespace quarlo::test
