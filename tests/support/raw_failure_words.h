#pragma once
// Words that only a library or the system puts into an error's text (SQLite, OpenSSL, the JSON
// reader, the file layer), and the words the suites' own failing triggers raise. A sentence
// written for the user holds none of them.

#include <QString>
#include <QStringList>

namespace quarlo::test {

/// The raw words `shown` holds; empty for a sentence fit for the user.
inline QStringList raw_failure_words(const QString& shown) {
    using namespace Qt::Literals::StringLiterals;
    static const QStringList words{u"constraint"_s,   u"sqlite"_s,       u"no such"_s,
                                   u"disk i/o"_s,     u"disk is full"_s, u"unique"_s,
                                   u"foreign key"_s,  u"blob"_s,         u"hmac"_s,
                                   u"padding"_s,      u"ciphertext"_s,   u"json.exception"_s,
                                   u"parse error"_s,  u"syntax error"_s, u"cannot read"_s,
                                   u"cannot write"_s, u"said no"_s};
    QStringList found;
    for (const QString& word : words) {
        if (shown.contains(word, Qt::CaseInsensitive))
            found.append(word);
    }
    return found;
}

}  // namespace quarlo::test
