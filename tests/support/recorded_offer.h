#pragma once
// What a real program offered on the clipboard, as recorded in tests/fixtures/clipboard_offers
// (see the README there). A suite that uses it defines QUARLO_CLIPBOARD_OFFERS as that folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

namespace quarlo::test {

/// The folder the recorded files were copied from.
inline const QString RECORDED_FILES_FOLDER = QStringLiteral("/tmp/capx/src");

struct RecordedOffer {
    QStringList targets;                ///< as the program listed them
    QMap<QString, QByteArray> answers;  ///< the targets it answered, with their bytes

    /// The offer as if the files had been copied from `folder`, which must need no escaping
    /// in a URI.
    RecordedOffer moved_to(const QString& folder) const {
        RecordedOffer moved = *this;
        for (QByteArray& bytes : moved.answers)
            bytes.replace(RECORDED_FILES_FOLDER.toUtf8(), QFile::encodeName(folder));
        return moved;
    }
};

/// The selection the offers were recorded with, made again in `folder`: the paths in the order
/// the programs listed them.
inline QStringList make_recorded_files(const QString& folder) {
    const QStringList paths = {folder + QStringLiteral("/Ordner ü"),
                               folder + QStringLiteral("/a file.txt"),
                               folder + QStringLiteral("/script.sh")};
    QDir().mkpath(paths[0]);
    const auto write = [](const QString& path, const QByteArray& bytes,
                          QFileDevice::Permissions mode) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        file.close();
        file.setPermissions(mode);
    };
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto runnable =
        readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    write(paths[0] + QStringLiteral("/inner.txt"), "x", readable);
    write(paths[1], "hello\n", readable);
    write(paths[2], "#!/bin/sh\necho hi\n", runnable);
    QFile::setPermissions(paths[0], runnable);
    return paths;
}

inline QString recorded_offer_folder(const QString& name) {
    return QStringLiteral(QUARLO_CLIPBOARD_OFFERS "/") + name;
}

/// The offer recorded in folder `name`; empty when it is missing.
inline RecordedOffer recorded_offer(const QString& name) {
    const QDir folder(recorded_offer_folder(name));
    RecordedOffer offer;
    QFile listed(folder.filePath(QStringLiteral("TARGETS")));
    if (!listed.open(QIODevice::ReadOnly))
        return offer;
    for (const QByteArray& line : listed.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QString target = QString::fromLatin1(line);
        offer.targets.append(target);
        QFile answer(folder.filePath(QString(target).replace(QLatin1Char('/'), QLatin1Char('_'))));
        if (answer.open(QIODevice::ReadOnly))
            offer.answers.insert(target, answer.readAll());
    }
    return offer;
}

}  // namespace quarlo::test
