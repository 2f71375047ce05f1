/*
 * Looks up the editor's texts so that exceptions from a lookup or from starting the translator
 * stay inside these functions.
 */
#include "ui/editor/editor_texts.h"

#include "ui/editor/editor_log.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <exception>

namespace quarlo::editor {

void ensure_translator() {
    try {
        // A probe: if this lookup does not throw, a translator is running and must not be replaced
        // by the English one.
        i18n::get(QStringLiteral("image_editor.window_title"));
        return;
    } catch (const std::exception&) {
    }
    try {
        i18n::init(paths::locale_dir(), QStringLiteral("en"));
    } catch (const std::exception& e) {
        qCWarning(lcImageEditor, "Translations unavailable: %s", e.what());
    }
}

QString text(const QString& key, const QVariantMap& values) {
    try {
        return i18n::get(key, values);
    } catch (const std::exception&) {
        return key;
    }
}

QString i18n_or(const QString& key, const QString& fallback) {
    try {
        const QString translated = i18n::get(key);
        // A lookup that hands back the key itself counts as no text.
        return translated == key || translated.isEmpty() ? fallback : translated;
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace quarlo::editor
