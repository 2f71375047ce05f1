#pragma once
// Starts Qt's offscreen platform with several screens, the first one primary, so placement
// rules can be tested on screens of known sizes. Create it in main() before the application
// object and keep it alive as long as that object.

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QTemporaryDir>

namespace quarlo::test {

class OffscreenScreens {
public:
    explicit OffscreenScreens(const QList<QRect>& screens) {
        QJsonArray list;
        int n = 0;
        for (const QRect& r : screens) {
            list.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("screen%1").arg(n++)},
                                    {QStringLiteral("x"), r.x()},
                                    {QStringLiteral("y"), r.y()},
                                    {QStringLiteral("width"), r.width()},
                                    {QStringLiteral("height"), r.height()},
                                    {QStringLiteral("logicalDpi"), 96},
                                    {QStringLiteral("logicalBaseDpi"), 96},
                                    {QStringLiteral("dpr"), 1}});
        }
        const QString path = dir_.filePath(QStringLiteral("screens.json"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), list}}).toJson());
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    }

private:
    QTemporaryDir dir_;
};

}  // namespace quarlo::test
