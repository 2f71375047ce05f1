#pragma once
// Lists of bound values in one statement.

#include <QByteArray>
#include <QtGlobal>

namespace quarlo {

/// "?,?,?" for `count` values.
QByteArray sql_placeholders(qsizetype count);

}  // namespace quarlo
