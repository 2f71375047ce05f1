#pragma once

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

}  // namespace quarlo
