#include "utils/link_recognition.h"

#include "utils/ascii_chars.h"
#include "utils/ip_address.h"
#include "utils/url_parts.h"

#include <QSet>
#include <QUrl>

#include <algorithm>
#include <array>

namespace quarlo {

namespace {

constexpr std::array<QStringView, 3> SAFE_SCHEMES = {u"http", u"https", u"mailto"};
// Mail header fields a mailto link may fill in; others, such as "attach", could make a mail
// program pick up local files.
constexpr std::array<QStringView, 6> MAILTO_FIELDS = {u"to",      u"cc",   u"bcc",
                                                      u"subject", u"body", u"in-reply-to"};
constexpr std::array<QStringView, 3> LINK_STARTS = {u"http://", u"https://", u"mailto:"};
constexpr QStringView WWW = u"www.";

bool is_lower_letter(QChar c) {
    return c >= u'a' && c <= u'z';
}

bool is_label_char(QChar c) {
    return is_lower_letter(c) || (c >= u'0' && c <= u'9') || c == u'-';
}

bool contains_space(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// 63 characters is the DNS limit for one label.
bool is_valid_label(QStringView label) {
    return !label.isEmpty() && label.size() <= 63 && label.front() != u'-' &&
           label.back() != u'-' && std::all_of(label.begin(), label.end(), is_label_char);
}

// An ordinary top label has letters only, so "example.123" is refused. The encoded form of a
// non-ASCII one may also hold digits and hyphens, as in "xn--p1ai"; 59 characters after the prefix
// make up the 63 of a full label.
bool is_valid_top_label(QStringView label) {
    if (label.startsWith(u"xn--")) {
        const QStringView rest = label.mid(4);
        return rest.size() >= 2 && rest.size() <= 59 &&
               std::all_of(rest.begin(), rest.end(), is_label_char);
    }
    return label.size() >= 2 && label.size() <= 24 &&
           std::all_of(label.begin(), label.end(), is_lower_letter);
}

// `host` is already lower case and without dots at its ends.
bool is_acceptable_host(const QString& host, bool public_domain) {
    if (host.isEmpty() || host.contains(u'_'))
        return false;
    if (host == u"localhost" || is_ipv4_address(host) || is_ipv6_address(host))
        return !public_domain;
    // The ASCII form lets the label rules work on international names: "münchen.de" is checked as
    // "xn--mnchen-3ya.de". An empty result means the name cannot be encoded.
    const QString ace = QString::fromLatin1(QUrl::toAce(host));
    if (ace.isEmpty())
        return false;
    const QList<QStringView> labels = QStringView(ace).split(u'.');
    if (labels.size() < (public_domain ? 3 : 2))
        return false;
    return std::all_of(labels.begin(), labels.end(), is_valid_label) &&
           is_valid_top_label(labels.back());
}

// A host made of dots alone becomes empty, which is_acceptable_host refuses.
QString strip_dots(const QString& host) {
    qsizetype start = 0;
    qsizetype end = host.size();
    while (start < end && host[start] == u'.')
        ++start;
    while (end > start && host[end - 1] == u'.')
        --end;
    return host.mid(start, end - start);
}

// Absent, or a number from 1 to 65535.
bool is_acceptable_port(QStringView port) {
    if (port.isEmpty())
        return true;
    // Five digits at most keep toInt from overflowing, and the digit test refuses a sign such as
    // "+80", which toInt would take. 65536 gets past here and fails the range below.
    if (port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    const int value = port.toInt();
    return value >= 1 && value <= 65535;
}

// Something "@" something "." and 2 to 24 ASCII letters, with exactly one "@" and no blanks.
bool is_mail_address(QStringView address) {
    const qsizetype at = address.indexOf(u'@');
    // An index of 0 means nothing stands before the "@", and -1 means there is none.
    if (at <= 0 || address.indexOf(u'@', at + 1) >= 0 || contains_space(address))
        return false;
    const QStringView domain = address.mid(at + 1);
    const qsizetype dot = domain.lastIndexOf(u'.');
    if (dot <= 0)
        return false;
    const QStringView top = domain.mid(dot + 1);
    return top.size() >= 2 && top.size() <= 24 &&
           std::all_of(top.begin(), top.end(), is_ascii_letter);
}

bool is_safe_scheme(const QString& scheme) {
    return std::find(SAFE_SCHEMES.begin(), SAFE_SCHEMES.end(), scheme) != SAFE_SCHEMES.end();
}

// Quotes and angle brackets end a link, so one inside an HTML attribute or "<...>" is cut out
// cleanly.
bool is_link_char(QChar c) {
    return !c.isSpace() && c != u'<' && c != u'>' && c != u'\'' && c != u'"';
}

// Length of the link start ("https://", "www."...) at `at`, or 0.
qsizetype link_start_length(QStringView text, qsizetype at) {
    const QStringView rest = text.mid(at);
    for (const QStringView start : LINK_STARTS) {
        if (rest.startsWith(start, Qt::CaseInsensitive))
            return start.size();
    }
    return rest.startsWith(WWW, Qt::CaseInsensitive) ? WWW.size() : 0;
}

// The mailto link with only the harmless header fields left in its query.
void keep_mailto_fields(QUrl& url) {
    if (!url.hasQuery())
        return;
    QStringList kept;
    // Split while still encoded: a "%26" inside a value must not be taken for a separator.
    for (const QString& field : url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts)) {
        // The name is decoded before it is compared, so "%61ttach" is seen as "attach" and
        // dropped.
        const QString name =
            QUrl::fromPercentEncoding(field.section(u'=', 0, 0).toLatin1()).toLower();
        if (std::find(MAILTO_FIELDS.begin(), MAILTO_FIELDS.end(), name) != MAILTO_FIELDS.end())
            kept.append(field);
    }
    // A null query removes the "?" as well.
    url.setQuery(kept.isEmpty() ? QString() : kept.join(u'&'));
}

// The same checks on the link as the desktop will read it, so that what opens is what was
// accepted.
bool is_acceptable_parsed(const QUrl& url) {
    if (!url.isValid() || !is_safe_scheme(url.scheme().toLower()))
        return false;
    if (url.scheme().compare(u"mailto", Qt::CaseInsensitive) == 0)
        return is_mail_address(url.path(QUrl::FullyEncoded));
    // QUrl reports -1 for an absent port, which is fine; an explicit 0 is refused.
    return url.port() != 0 &&
           is_acceptable_host(strip_dots(url.host(QUrl::FullyEncoded).toLower()), false);
}

}  // namespace

QString normalize_url(const QString& raw) {
    // A long copied text is turned down before any copy of it is made.
    const QStringView trimmed = QStringView(raw).trimmed();
    if (trimmed.isEmpty() || contains_space(trimmed))
        return {};
    QString text = trimmed.toString();
    const bool public_domain = text.startsWith(WWW, Qt::CaseInsensitive);
    if (public_domain)
        text.prepend(QStringLiteral("https://"));
    const std::optional<UrlParts> parts = split_url(text);
    if (!parts || !is_safe_scheme(parts->scheme))
        return {};
    // A mail link has no host, so its path is judged instead. The query stays in the returned
    // text; openable_link filters it.
    if (parts->scheme == u"mailto")
        return is_mail_address(parts->path) ? text : QString();
    if (!is_acceptable_port(parts->port()))
        return {};
    if (!is_acceptable_host(strip_dots(parts->hostname()), public_domain))
        return {};
    return text;
}

QStringList extract_urls(const QString& text, int limit) {
    QStringList links;
    QSet<QString> seen;
    qsizetype i = 0;
    while (i < text.size() && links.size() < limit) {
        const qsizetype start_length = link_start_length(text, i);
        if (start_length == 0 || i + start_length >= text.size() ||
            !is_link_char(text[i + start_length])) {
            ++i;
            continue;
        }
        qsizetype end = i + start_length;
        while (end < text.size() && is_link_char(text[end]))
            ++end;
        qsizetype trimmed = end;
        while (trimmed > i && QStringView(u").,;]").contains(text[trimmed - 1]))
            --trimmed;
        const QString link = normalize_url(text.mid(i, trimmed - i));
        if (!link.isNull()) {
            // Compared in lower case, while the first spelling found is the one returned.
            const QString key = link.toLower();
            if (!seen.contains(key)) {
                seen.insert(key);
                links.append(link);
            }
        }
        // Goes on behind the whole run, accepted or not, so a link inside another link's query is
        // not listed separately.
        i = end;
    }
    return links;
}

std::optional<QUrl> openable_link(const QString& raw) {
    const QString link = normalize_url(raw);
    if (link.isNull())
        return std::nullopt;
    QUrl url(link, QUrl::TolerantMode);
    if (!is_acceptable_parsed(url))
        return std::nullopt;
    if (url.scheme().compare(u"mailto", Qt::CaseInsensitive) == 0)
        keep_mailto_fields(url);
    return url;
}

}  // namespace quarlo
