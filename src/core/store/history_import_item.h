#pragma once
// One history record of an import file, read and cleaned, ready to be stored.

#include <QString>
#include <QStringList>

#include <optional>

namespace quarlo {

struct HistoryImportItem {
    QString content_type;
    QString content_text;
    std::optional<QString> source_app;
    /// UTC time text; nullopt keeps the time of storing.
    std::optional<QString> created_at;
    bool is_pinned = false;
    /// Distinct, valid tag names; each is created when missing.
    QStringList tag_names;
};

}  // namespace quarlo
