#pragma once
// The image editor's one logger, "image_editor".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcImageEditor)
