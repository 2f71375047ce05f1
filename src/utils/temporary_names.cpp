/*
 * Decides by name alone whether a file or folder is one of the program's own temporary entries.
 * Both checks fold ASCII capitals and then try two anchored patterns, either of which is enough;
 * the disk is not touched.
 */
#include "utils/temporary_names.h"

#include <QRegularExpression>

namespace quarlo {
namespace {

// Letter case is ignored for ASCII letters only: caseless Unicode matching would also take
// look-alikes such as the Kelvin sign for "k".
QString ascii_lower(QString name) {
    for (QChar& c : name) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return name;
}

// The group keeps both anchors around the whole pattern, even one with a top-level alternative.
// \z, unlike $, refuses a trailing newline.
QRegularExpression whole_name(const char* pattern) {
    return QRegularExpression(QLatin1String("\\A(?:") + QLatin1String(pattern) +
                              QLatin1String(")\\z"));
}

}  // namespace

bool is_temporary_image_name(const QString& name) {
    static const QRegularExpression named =
        whole_name("quarlo_clipboard_(?:open|drag|favorite)_[a-z0-9_-]+\\.png");
    // Exactly eight characters: "quarlo_clipboard_ab12cd34.png" matches, one character more or
    // less does not.
    static const QRegularExpression random = whole_name("quarlo_clipboard_[a-z0-9_]{8}\\.png");
    const QString folded = ascii_lower(name);
    return named.match(folded).hasMatch() || random.match(folded).hasMatch();
}

bool is_temporary_folder_name(const QString& name) {
    static const QRegularExpression program =
        whole_name("quarlo_clipboard_(?:share|editor_share|files)_[a-z0-9_-]+");
    static const QRegularExpression stack = whole_name("quarlo-stack-(?:session-)?[a-z0-9_-]+");
    const QString folded = ascii_lower(name);
    return program.match(folded).hasMatch() || stack.match(folded).hasMatch();
}

}  // namespace quarlo
