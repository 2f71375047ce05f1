#pragma once
// Text that reads left to right by nature (a path, a file name, a URL, a hotkey, a
// version, a time) keeps its order inside right-to-left text: it is shown as an isolated
// left-to-right run, which the bidirectional algorithm lays out as one unit.

#include <QString>

namespace quarlo {

/// `text` between LEFT-TO-RIGHT ISOLATE and POP DIRECTIONAL ISOLATE; empty text stays empty,
/// and a text that is already one isolated run, of either direction, is not wrapped again.
QString ltr_run(const QString& text);
/// `text` as one isolated run in `direction` (RIGHT-TO-LEFT ISOLATE for right to left), for a
/// text written in a language's own order, such as a time in its format.
QString isolated_run(const QString& text, Qt::LayoutDirection direction);

/// A path, folder or file name as ltr_run gives it, with a WORD JOINER at every place a line
/// could break inside it (after a separator, a hyphen) and its blanks as no-break spaces: a
/// wrapped text moves the path to the next line whole instead of leaving its first "/" at a
/// line end.
QString path_run(const QString& path);

/// `text` with each search keyword in it (a run of Latin letters ending in a colon, such as
/// "app:") as ltr_run gives it: in right-to-left text the colon stays after its word instead
/// of moving to its left. Text without keywords comes back as it is.
QString ltr_keywords(const QString& text);

}  // namespace quarlo
