#pragma once
// An icon that reads its file when it is first drawn or measured. A window icon that the brand
// icon replaces before the window ever shows is then never read or decoded.

#include <QIcon>
#include <QString>

namespace quarlo {

QIcon deferred_file_icon(const QString& path);

}  // namespace quarlo
