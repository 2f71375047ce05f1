#pragma once
// The Clipboard Stack's log category, shared by the files of ClipboardStack.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStack)
