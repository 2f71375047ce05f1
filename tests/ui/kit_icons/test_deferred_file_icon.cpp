#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "ui/kit/deferred_file_icon.h"
#include "utils/paths.h"
#include "support/test_suite.h"

namespace test_deferred_file_icon {

using namespace quarlo;

namespace {

QImage picture(const QIcon& icon, int size) {
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

void write_solid(const QString& path, const QColor& color) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    QVERIFY(image.save(path, "PNG"));
}

}  // namespace

class TestDeferredFileIcon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Nothing is read when the icon is made or given to a window: what it draws is the file as
    // it is at the first drawing, and that reading is kept.
    void theFileIsReadWhenFirstDrawn() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("icon.png"));
        write_solid(path, Qt::red);
        const QIcon icon = deferred_file_icon(path);
        QWidget window;
        window.setWindowIcon(icon);
        write_solid(path, Qt::blue);
        QCOMPARE(picture(icon, 16).pixelColor(8, 8), QColor(Qt::blue));
        write_solid(path, Qt::green);
        QCOMPARE(picture(icon, 16).pixelColor(8, 8), QColor(Qt::blue));
    }

    // Once read, it is the icon the file gives: the window icon's sizes and pictures.
    void drawsAsTheFileItself() {
        const QString path = paths::icon_window();
        QVERIFY(QFile::exists(path));
        const QIcon direct(path);
        const QIcon deferred = deferred_file_icon(path);
        QCOMPARE(deferred.availableSizes(), direct.availableSizes());
        for (const int size : {16, 22, 32, 48, 256})
            QCOMPARE(picture(deferred, size), picture(direct, size));
        QCOMPARE(deferred.actualSize(QSize(40, 40)), direct.actualSize(QSize(40, 40)));
    }
};

}  // namespace test_deferred_file_icon

QUARLO_TEST_MAIN(test_deferred_file_icon::TestDeferredFileIcon)
#include "test_deferred_file_icon.moc"
