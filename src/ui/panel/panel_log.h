#pragma once
// The panel's logger, "main_window", shared by the files of the panel.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPanel)
