#include "utils/qt_platform.h"

namespace quarlo {

QStringList x11_platform_arguments(const QStringList& arguments, const QByteArray& qpa_platform,
                                   const QByteArray& display) {
    if (!qpa_platform.isEmpty() || display.isEmpty())
        return {};
    // Qt takes its options with one dash or two.
    if (arguments.contains(QStringLiteral("-platform")) ||
        arguments.contains(QStringLiteral("--platform")))
        return {};
    return {QStringLiteral("-platform"), QStringLiteral("xcb")};
}

}  // namespace quarlo
