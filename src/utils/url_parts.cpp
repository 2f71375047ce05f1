/*
 * Splits a link into raw parts and joins them again. split_url cuts the scheme and network
 * location off the front, then fragment, query and parameters off the end, and what remains is the
 * path; this order decides which part owns a delimiter. The network location is stored unsplit,
 * and hostname, port and bracketed_host work it out anew on each call.
 */
#include "utils/url_parts.h"

#include "utils/ascii_chars.h"
#include "utils/ip_address.h"

#include <algorithm>

namespace quarlo {

namespace {

bool is_scheme_char(QChar c) {
    return is_ascii_letter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// The part of the network location after any user information.
QStringView host_and_port(QStringView netloc) {
    // The last "@" counts: "a@b@host" leaves "host".
    const qsizetype at = netloc.lastIndexOf(u'@');
    return at < 0 ? netloc : netloc.mid(at + 1);
}

struct HostPort {
    QStringView host;
    QStringView port;
};

// Accepts "v", at least one hexadecimal digit, a dot and at least one more character: "v1f.a"
// passes, while "v.a" fails because its dot is at index 1.
bool is_ip_future(QStringView host) {
    const qsizetype dot = host.indexOf(u'.');
    if (!host.startsWith(u'v') || dot < 2 || dot + 1 == host.size())
        return false;
    return std::all_of(host.begin() + 1, host.begin() + dot, [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// Brackets belong around an IP literal that fills the host, before any port.
bool brackets_are_sound(QStringView netloc) {
    // Looks at the whole network location, so a lone bracket in the user information is refused as
    // well.
    if (netloc.contains(u'[') != netloc.contains(u']'))
        return false;
    const QStringView info = host_and_port(netloc);
    if (!info.contains(u'[') && !info.contains(u']'))
        return true;
    const qsizetype close = info.indexOf(u']');
    if (!info.startsWith(u'[') || close < 0)
        return false;
    const QStringView after = info.mid(close + 1);
    if (!after.isEmpty() && !after.startsWith(u':'))
        return false;
    const QStringView host = info.mid(1, close - 1);
    return is_ip_future(host) || is_ipv6_address(host);
}

// For "user@[::1]:8080" the host is "::1" and the port "8080"; the brackets keep the address's own
// colons from being taken for the port separator. The views point into netloc, which must outlive
// them.
HostPort split_host_port(QStringView netloc) {
    const QStringView info = host_and_port(netloc);
    const qsizetype open = info.indexOf(u'[');
    if (open >= 0) {
        const QStringView bracketed = info.mid(open + 1);
        const qsizetype close = bracketed.indexOf(u']');
        if (close < 0)
            return {bracketed, {}};
        const QStringView rest = bracketed.mid(close + 1);
        const qsizetype colon = rest.indexOf(u':');
        return {bracketed.left(close), colon < 0 ? QStringView() : rest.mid(colon + 1)};
    }
    const qsizetype colon = info.indexOf(u':');
    if (colon < 0)
        return {info, {}};
    return {info.left(colon), info.mid(colon + 1)};
}

}  // namespace

QString UrlParts::hostname() const {
    return split_host_port(netloc).host.toString().toLower();
}

QString UrlParts::port() const {
    return split_host_port(netloc).port.toString();
}

bool UrlParts::bracketed_host() const {
    return host_and_port(netloc).contains(u'[');
}

std::optional<UrlParts> split_url(QStringView url) {
    UrlParts parts;
    const qsizetype colon = url.indexOf(u':');
    // "12:30" has no scheme because it starts with a digit, but "localhost:80" is read as scheme
    // "localhost" and path "80".
    if (colon > 0 && is_ascii_letter(url.front()) &&
        std::all_of(url.begin(), url.begin() + colon, is_scheme_char)) {
        parts.scheme = url.left(colon).toString().toLower();
        url = url.mid(colon + 1);
    }
    if (url.startsWith(u"//")) {
        // The nearest of the three delimiters ends the network location, so "//host?a/b" stops at
        // "?". The search starts at 2 to skip the leading slashes.
        qsizetype end = url.size();
        for (const QChar delimiter : {u'/', u'?', u'#'}) {
            const qsizetype at = url.indexOf(delimiter, 2);
            if (at >= 0)
                end = std::min(end, at);
        }
        parts.has_netloc = true;
        parts.netloc = url.mid(2, end - 2).toString();
        url = url.mid(end);
        if (!brackets_are_sound(parts.netloc))
            return std::nullopt;
    }
    // The fragment goes before the query because it may hold a "?" itself: "a?b#c?d" has query "b"
    // and fragment "c?d".
    if (const qsizetype hash = url.indexOf(u'#'); hash >= 0) {
        parts.fragment = url.mid(hash + 1).toString();
        url = url.left(hash);
    }
    if (const qsizetype question = url.indexOf(u'?'); question >= 0) {
        parts.query = url.mid(question + 1).toString();
        url = url.left(question);
    }
    // Only web schemes carry parameters on the last path segment.
    if (parts.scheme == u"http" || parts.scheme == u"https") {
        // Searching from the last slash leaves earlier semicolons in the path: "/a;b/c;d" gives
        // path "/a;b/c" and params "d". Without a slash lastIndexOf gives -1, which indexOf would
        // count from the end, hence the lower bound of 0.
        const qsizetype semicolon =
            url.indexOf(u';', std::max<qsizetype>(url.lastIndexOf(u'/'), 0));
        if (semicolon >= 0) {
            parts.params = url.mid(semicolon + 1).toString();
            url = url.left(semicolon);
        }
    }
    parts.path = url.toString();
    return parts;
}

QString join_url(const UrlParts& parts) {
    QString path = parts.params.isEmpty() ? parts.path : parts.path + u';' + parts.params;
    QString out;
    if (!parts.scheme.isEmpty())
        out += parts.scheme + u':';
    if (parts.has_netloc) {
        // A path that does not start with "/" would run into the network location.
        if (!path.isEmpty() && !path.startsWith(u'/'))
            path.prepend(u'/');
        out += u"//" + parts.netloc;
    }
    out += path;
    if (!parts.query.isEmpty())
        out += u'?' + parts.query;
    if (!parts.fragment.isEmpty())
        out += u'#' + parts.fragment;
    return out;
}

}  // namespace quarlo
