#include "ui/help/help_topics.h"

#include "core/store/store_routines.h"
#include "ui/help/help_sections.h"
#include "utils/translator.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

struct HelpTopicSpec {
    const char* name;
    std::vector<int> sections;
    const char* settings_page;  // empty: no settings button
    const char* icon;
    const char* extra_key;      // data key of the extra text; empty: none
};

const std::vector<HelpTopicSpec>& help_topic_specs() {
    static const std::vector<HelpTopicSpec> specs = {
        {"basics", {0, 1, 2, 3}, "window", "shield", ""},
        {"find_use", {4, 5, 6, 7, 8, 9}, "history", "search", "help.stack_profiles"},
        {"media", {10, 12}, "file_clipboard", "image", "help.open_behavior"},
        {"favorites", {11}, "", "heart", "help.favorites_filters"},
        {"security", {13, 14}, "privacy", "shield", ""},
        {"data", {15, 16}, "backup", "database", "help.wheel_controls"},
        {"tray_support", {17, 18, 19}, "stack", "settings", "help.reminder_cycle"},
    };
    return specs;
}

struct LoadedSection {
    QString title;
    QString body;
};

// The language's sections by position; an entry that is no title-and-body map leaves its
// position empty. The built-in English text when the language has no list of sections.
// Without a web host, the sections that speak of going online say that the build never does,
// in the language's own words (a language without them keeps its sections) or the built-in
// ones along with the built-in sections.
std::vector<std::optional<LoadedSection>> load_help_sections(bool web_host) {
    std::vector<std::optional<LoadedSection>> sections;
    const QVariant data = i18n::data(u"help.sections"_s);
    const bool own = data.typeId() == QMetaType::QVariantList && !data.toList().isEmpty();
    if (own) {
        for (const QVariant& entry : data.toList()) {
            if (entry.typeId() != QMetaType::QVariantMap) {
                sections.emplace_back();
                continue;
            }
            const QVariantMap map = entry.toMap();
            sections.push_back(LoadedSection{map.value(u"title"_s).toString(), map.value(u"body"_s).toString()});
        }
    } else {
        for (const HelpSectionText& section : HELP_SECTIONS)
            sections.push_back(LoadedSection{QString::fromUtf8(section.title), QString::fromUtf8(section.body)});
    }
    if (web_host)
        return sections;
    for (const HelpBodyWithoutWebHost& offline : HELP_BODIES_WITHOUT_WEB_HOST) {
        const QString body =
            own ? i18n::data(QString::fromLatin1(offline.key)).toString() : QString::fromUtf8(offline.body);
        if (offline.section < sections.size() && sections[offline.section] && !body.trimmed().isEmpty())
            sections[offline.section]->body = body;
    }
    return sections;
}

// The Stack text is a translation; the other extra texts are data of the language.
QString help_extra_text(const QString& key) {
    if (key == u"help.stack_profiles"_s) {
        const QString text = i18n::get(key);
        return text == key ? QString() : text.trimmed();
    }
    return i18n::data(key).toString().trimmed();
}

}  // namespace

QList<HelpTopic> load_help_topics(bool web_host) {
    const std::vector<std::optional<LoadedSection>> sections = load_help_sections(web_host);
    const QVariantMap supplements = i18n::data(u"help.topic_supplements"_s).toMap();
    QList<HelpTopic> topics;
    for (const HelpTopicSpec& spec : help_topic_specs()) {
        const QString name = QString::fromLatin1(spec.name);
        const QString supplement = supplements.value(name).toString().trimmed();
        QStringList parts;
        for (int index : spec.sections) {
            if (index < int(sections.size()) && sections[size_t(index)])
                parts << sections[size_t(index)]->title + u'\n' + sections[size_t(index)]->body;
        }
        if (parts.isEmpty() && supplement.isEmpty())
            continue;
        QString body = supplement.isEmpty() ? parts.join(u"\n\n"_s) : supplement;
        const QString extra_key = QString::fromLatin1(spec.extra_key);
        // The reminder text belongs to the sections; a supplement says what it wants instead.
        const bool extra_applies =
            !extra_key.isEmpty() && (name != u"tray_support"_s || supplement.isEmpty());
        if (extra_applies) {
            const QString extra = help_extra_text(extra_key);
            if (!extra.isEmpty() && !body.contains(extra))
                body += u"\n\n"_s + extra;
        }
        topics.append({name, i18n::get(u"help.topics."_s + name), body, QString::fromLatin1(spec.settings_page),
                       QString::fromLatin1(spec.icon)});
    }
    return topics;
}

QString help_search_key(const QString& text) {
    static const QRegularExpression runs(u"\\s+"_s);
    return fold_case(text).replace(runs, u" "_s).trimmed();
}

QList<int> matching_help_topics(const QList<HelpTopic>& topics, const QString& query) {
    const QString key = help_search_key(query);
    QList<int> shown;
    for (int i = 0; i < topics.size(); ++i) {
        if (key.isEmpty() || help_search_key(topics[i].title).contains(key))
            shown << i;
    }
    if (!shown.isEmpty() || key.isEmpty())
        return shown;
    // The body keeps its own spacing: two words match only where one space parts them.
    for (int i = 0; i < topics.size(); ++i) {
        if (fold_case(topics[i].title + u' ' + topics[i].body).contains(key))
            shown << i;
    }
    return shown;
}

}  // namespace quarlo
