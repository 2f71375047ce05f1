#pragma once
// The logger of the export and import functions, shared by their .cpp files.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcExporter)
