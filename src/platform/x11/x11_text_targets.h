#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quarlo {

/// The targets that carry a text, in order of preference; STRING is Latin-1.
inline const QStringList& x11_text_targets() {
    static const QStringList targets = {QStringLiteral("text/plain;charset=utf-8"),
                                        QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain"),
                                        QStringLiteral("STRING")};
    return targets;
}

/// Text read as one of those targets, in UTF-8: each target has its own encoding.
inline QByteArray x11_text_as_utf8(const QString& target, const QByteArray& bytes) {
    if (target == QLatin1String("STRING"))
        return QString::fromLatin1(bytes).toUtf8();
    return bytes;
}

}  // namespace quarlo
