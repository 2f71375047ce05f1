#pragma once
// What the help window shows, in the current language: seven topics made of the help
// sections, each with its body text, the settings page it links to and its icon, and the
// search over them.

#include <QList>
#include <QString>

namespace quarlo {

struct HelpTopic {
    QString name;           ///< "basics", "find_use", ...
    QString title;          ///< translated
    QString body;           ///< the sections (or the language's supplement) and the extra text
    QString settings_page;  ///< settings page id; empty: no settings button
    QString icon;           ///< line icon name
};

/// The topics in their fixed order, from the translator's "help" data (the built-in English
/// sections when the language has none). A topic with neither sections nor a supplement is
/// left out. Without `web_host` (has_web_host()) the text says the build never goes online.
QList<HelpTopic> load_help_topics(bool web_host);

/// A text as the search compares it: case-folded, each run of white space one space, trimmed.
QString help_search_key(const QString& text);

/// Which of `topics` the search `query` shows, by index: all for an empty query; else those
/// whose titles contain it, or, when no title does, those whose title and body contain it.
QList<int> matching_help_topics(const QList<HelpTopic>& topics, const QString& query);

}  // namespace quarlo
