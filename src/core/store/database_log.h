#pragma once
// The logger of the Database class, shared by its database_*.cpp files.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
