#pragma once
// What counts as a web or mail link: only http, https and mailto links are ever accepted or
// opened.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quarlo {

/// The accepted link text (with "https://" put in front of a bare "www." host), or null.
QString normalize_url(const QString& raw);
/// The accepted links of `text` in text order, each once whatever its letter case; at most
/// `limit`.
QStringList extract_urls(const QString& text, int limit = 8);
/// The accepted link as the URL to hand to the desktop (a mail link keeps only its mail
/// fields), or nothing when the link is refused.
std::optional<QUrl> openable_link(const QString& raw);

}  // namespace quarlo
