#pragma once
// Texts of the image editor's window and its save dialog. The editor may open before the
// program has loaded its translations (a tool or test that opens it alone): it then starts
// the translator in English itself.

#include <QString>
#include <QVariantMap>

namespace quarlo::editor {

/// Starts the translator in English unless it runs already; a failure is only logged.
void ensure_translator();
/// The translation of `key` with its placeholders filled; the key itself when there is no
/// translator.
QString text(const QString& key, const QVariantMap& values = {});
/// The translation of `key`, or `fallback` when the key has no text or the translator fails.
QString i18n_or(const QString& key, const QString& fallback);

}  // namespace quarlo::editor
