#pragma once
// A link split into its six classic parts (scheme://netloc/path;params?query#fragment) exactly
// as written: nothing is decoded or case-folded but the scheme, so joining the parts again
// gives the text back, minus empty params, query and fragment.

#include <QString>
#include <QStringView>

#include <optional>

namespace quarlo {

struct UrlParts {
    QString scheme;           ///< lower case; empty when the text has none
    bool has_netloc = false;  ///< the text had "//" after the scheme
    QString netloc;
    QString path;
    QString params;
    QString query;
    QString fragment;

    /// The network location's host: after the last "@", without the port and the brackets of
    /// an IPv6 literal, lower case.
    QString hostname() const;
    /// The port as written after the host; empty when absent.
    QString port() const;
    /// True when the host is written in brackets (an IPv6 literal).
    bool bracketed_host() const;
};

/// The parts of `url`; nullopt when its network location holds an unbalanced "[" or "]", or
/// brackets around anything but an IP literal.
std::optional<UrlParts> split_url(QStringView url);
/// The text of `parts`; empty params, query and fragment leave no separator.
QString join_url(const UrlParts& parts);

}  // namespace quarlo
