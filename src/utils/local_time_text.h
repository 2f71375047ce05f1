#pragma once
// Times as the user reads them: in local time and in the interface language's own short
// format. What is stored or exported keeps its UTC text; only what is shown goes through here.

#include <QDateTime>
#include <QString>

namespace quarlo {

/// The date and time of `time`, as one isolated run in the language's direction.
QString local_date_time_text(const QDateTime& time);
/// The time of day of `time` alone, likewise.
QString local_time_of_day_text(const QDateTime& time);

}  // namespace quarlo
