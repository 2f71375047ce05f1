#pragma once
// What counts as a web or mail link: only http, https and mailto links are ever accepted or
// opened.

#include <QString>
#include <QStringList>

namespace quarlo {

/// The accepted link text (with "https://" put in front of a bare "www." host), or null.
QString normalize_url(const QString& raw);
/// The accepted links of `text` in text order, each once whatever its letter case; at most
/// `limit`.
QStringList extract_urls(const QString& text, int limit = 8);
/// Opens an accepted link with the desktop's handler; false when the link is refused or the
/// desktop reports failure.
bool open_url(const QString& raw);

}  // namespace quarlo
