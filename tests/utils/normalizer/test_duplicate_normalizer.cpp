/*
 * Pins down which texts count as duplicates by checking the canonical form, the hash made from it,
 * and the link rewriting on its own. Table rows carry their options as an int of bit flags, which
 * options_from turns into the struct that the functions under test take. The canonical text is
 * what gets hashed, so a change to any expected text here also changes the hashes of such texts.
 */
#include "utils/duplicate_normalizer.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_duplicate_normalizer {

using namespace quarlo;

namespace {

// One bit per option, so that a row can combine them with | and hold the result in an int column.
// Defaults is 3: collapsing and Unicode folding on, both URL options off.
enum Option {
    Collapse = 1,
    Unicode = 2,
    StripTracking = 4,
    TrailingSlash = 8,
    Defaults = Collapse | Unicode,
};

// Each masked bit becomes a bool, so 5 turns on collapsing and tracking removal and leaves the
// other two off.
NormalizeOptions options_from(int flags) {
    NormalizeOptions options;
    options.collapse_whitespace = flags & Collapse;
    options.normalize_unicode = flags & Unicode;
    options.strip_url_tracking = flags & StripTracking;
    options.ignore_url_trailing_slash = flags & TrailingSlash;
    return options;
}

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Expected digest for text that is empty once normalized, with a null string as the input.
const QString EMPTY_HASH =
    QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

}  // namespace

class TestDuplicateNormalizer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void canonicalText_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("expected");

        QTest::newRow("null") << QString() << int(Defaults) << s(u"");
        // The blanks include the ideographic space U+3000, so trimming is not limited to ASCII.
        QTest::newRow("all blank") << s(u" \t\r\n\u3000 ") << int(Defaults) << s(u"");
        QTest::newRow("line breaks become one space")
            << s(u" a\r\n\r\nb\rc\n ") << int(Defaults) << s(u"a b c");
        QTest::newRow("unicode blanks collapse")
            << s(u"a\u00a0\u2003 \tb") << int(Unicode | Collapse) << s(u"a b");
        // The ends are trimmed even with collapsing off. CR LF and a lone CR both become one LF,
        // while the two spaces between c and d survive.
        QTest::newRow("collapse off keeps runs, unifies CR")
            << s(u"  a\r\nb\rc  d\t ") << int(Unicode) << s(u"a\nb\nc  d");
        QTest::newRow("full-width folded")
            << s(u"\uff21\uff42\uff43\uff11\uff12") << int(Defaults) << s(u"Abc12");
        QTest::newRow("full-width kept without NFKC")
            << s(u"\uff21\uff42\uff43") << int(Collapse) << s(u"\uff21\uff42\uff43");
        QTest::newRow("links untouched without URL options")
            << s(u"https://e.com/a/?utm_source=x") << int(Defaults)
            << s(u"https://e.com/a/?utm_source=x");

        const int strip = Defaults | StripTracking;
        // Of the three fields only id=5 is left. Names are matched without regard to case, and the
        // text around the link is not touched.
        QTest::newRow("tracking dropped in any case, fragment kept")
            << s(u"see https://e.com/p?utm_source=x&id=5&UTM_Campaign=y#top now") << strip
            << s(u"see https://e.com/p?id=5#top now");
        // The bare name utm_ counts as tracking too, since that family is matched by prefix. With
        // no field left the question mark goes as well.
        QTest::newRow("only tracking leaves no question mark")
            << s(u"https://e.com/p?gclid=1&fbclid=2&mc_cid=3&mc_eid=4&MSCLKID=5&utm_=6") << strip
            << s(u"https://e.com/p");
        // The prefix must stand at the start of the name, and gclid must match as a whole name.
        QTest::newRow("near names are kept") << s(u"https://e.com/?xutm_source=1&gclid2=2") << strip
                                             << s(u"https://e.com/?xutm_source=1&gclid2=2");
        QTest::newRow("blank values kept, empty fields skipped")
            << s(u"https://e.com/?a&&b=&c=1") << strip << s(u"https://e.com/?a=&b=&c=1");
        // Values are decoded and encoded again, so different spellings meet: %20 and + both end as
        // +, %2b becomes %2B, and é becomes its two UTF-8 bytes. A % without two hex digits is
        // taken literally and comes out as %25.
        QTest::newRow("query re-encoded")
            << s(u"https://e.com/?q=a%20b+c&w=caf\u00e9&p=%2b%2F&x=100%&y=%zz") << strip
            << s(u"https://e.com/?q=a+b+c&w=caf%C3%A9&p=%2B%2F&x=100%25&y=%25zz");
        // C3 alone is an unfinished UTF-8 sequence. It decodes to the replacement character
        // U+FFFD, which is encoded as EF BF BD.
        QTest::newRow("broken UTF-8 escape")
            << s(u"https://e.com/?q=%C3") << strip << s(u"https://e.com/?q=%EF%BF%BD");
        // A link runs up to the next blank, so the closing brackets and the full stop become part
        // of the id value. The opening bracket comes before the scheme and stays outside.
        QTest::newRow("punctuation belongs to the link")
            << s(u"(https://e.com/?id=(1)).") << strip << s(u"(https://e.com/?id=%281%29%29.");
        QTest::newRow("each link on its own")
            << s(u"http://a.org/?utm_medium=m https://b.org/x?k=v&utm_term=t") << strip
            << s(u"http://a.org/ https://b.org/x?k=v");
        // An address that cannot be parsed is copied as it is, tracking field included, and does
        // not stop the links after it.
        QTest::newRow("unclosed bracket left, rest processed")
            << s(u"http://[::1/?utm_source=x https://e.com/?utm_source=y") << strip
            << s(u"http://[::1/?utm_source=x https://e.com/");
        // A lone surrogate has no UTF-8 form to escape, so the whole link stays as given and even
        // utm_source remains.
        QTest::newRow("lone surrogate in query left")
            << (s(u"https://e.com/?utm_source=1&q=") + QChar(0xD800)) << int(StripTracking)
            << (s(u"https://e.com/?utm_source=1&q=") + QChar(0xD800));

        const int slash = Defaults | TrailingSlash;
        QTest::newRow("trailing slashes removed")
            << s(u"https://e.com/a/b//") << slash << s(u"https://e.com/a/b");
        QTest::newRow("root path becomes empty")
            << s(u"https://e.com/?q=1") << slash << s(u"https://e.com?q=1");
        // The slash is removed from the path in front of the ;v=1 part, not from the end of the
        // link.
        QTest::newRow("params stay after the path")
            << s(u"https://e.com/a/;v=1?b=2") << slash << s(u"https://e.com/a;v=1?b=2");
        QTest::newRow("upper-case scheme not a link")
            << s(u"HTTPS://e.com/a/") << slash << s(u"HTTPS://e.com/a/");
        // Rewriting a link for its slash also re-encodes the query, but utm_source stays because
        // tracking removal is off.
        QTest::newRow("slash option alone re-encodes the query")
            << s(u"https://e.com/x?q=a%20b&utm_source=s") << slash
            << s(u"https://e.com/x?q=a+b&utm_source=s");
        // An empty fragment loses its # when the link is put together again.
        QTest::newRow("no path separator after host kept")
            << s(u"http://e.com?a=1#") << slash << s(u"http://e.com?a=1");
        QTest::newRow("whitespace around links kept when not collapsing")
            << s(u"a\n\nhttps://e.com/x/\t b") << int(Unicode | TrailingSlash)
            << s(u"a\n\nhttps://e.com/x\t b");
    }
    void canonicalText() {
        QFETCH(QString, input);
        QFETCH(int, flags);
        QFETCH(QString, expected);
        const QString out = normalize_text_for_duplicate(input, options_from(flags));
        QCOMPARE(out, expected);
        // QCOMPARE treats a null and an empty QString as equal, so the promise of a non-null
        // result needs its own check.
        QVERIFY(!out.isNull());
    }

    void hashesAlike_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("alike");

        QTest::newRow("null and blank") << QString() << s(u" \n ") << int(Defaults) << true;
        QTest::newRow("CRLF and LF") << s(u"one\r\ntwo") << s(u"one\ntwo") << int(Defaults) << true;
        QTest::newRow("CRLF and LF, no collapsing")
            << s(u"one\r\ntwo\r\n") << s(u"one\ntwo") << int(Unicode) << true;
        QTest::newRow("line break and space")
            << s(u"one\ntwo") << s(u"one two") << int(Defaults) << true;
        QTest::newRow("line break and space, no collapsing")
            << s(u"one\ntwo") << s(u"one two") << int(Unicode) << false;
        QTest::newRow("full-width, NFKC")
            << s(u"\uff21\uff11") << s(u"A1") << int(Defaults) << true;
        QTest::newRow("full-width, no NFKC")
            << s(u"\uff21\uff11") << s(u"A1") << int(Collapse) << false;
        QTest::newRow("trailing slash") << s(u"https://e.com/docs/") << s(u"https://e.com/docs")
                                        << int(Defaults | TrailingSlash) << true;
        QTest::newRow("trailing slash, option off")
            << s(u"https://e.com/docs/") << s(u"https://e.com/docs") << int(Defaults) << false;
        // Both spellings become q=caf%C3%A9+x before hashing.
        QTest::newRow("escaping of the query")
            << s(u"https://e.com/?q=caf%c3%a9%20x") << s(u"https://e.com/?q=caf\u00e9+x")
            << int(Defaults | StripTracking) << true;
        // The canonical text keeps the surrogate; it turns into ? only when the text is encoded
        // for the hash.
        QTest::newRow("lone surrogate hashes as question mark")
            << (s(u"a") + QChar(0xDC00)) << s(u"a?") << int(Defaults) << true;
    }
    void hashesAlike() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, flags);
        QFETCH(bool, alike);
        const NormalizeOptions options = options_from(flags);
        QCOMPARE(normalized_hash(a, options) == normalized_hash(b, options), alike);
    }

    // Trimming comes before hashing, so the second case compares with the digest of plain abc.
    void hashIsSha256OfUtf8() {
        QCOMPARE(normalized_hash(QString()), EMPTY_HASH);
        QCOMPARE(
            normalized_hash(s(u"  abc\r\n")),
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // "é" as two UTF-8 bytes, NFC-composed first.
        QCOMPARE(normalized_hash(s(u"e\u0301")),
                 QString::fromLatin1(
                     QCryptographicHash::hash("\xc3\xa9", QCryptographicHash::Sha256).toHex()));
    }

    // The hash of the text's own UTF-8 is the answer only when the canonical text is the text.
    void givenHashStandsOnlyForAnUnchangedText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("unchanged");

        QTest::newRow("plain words") << s(u"two words") << int(Unicode) << true;
        QTest::newRow("line breaks kept without collapsing")
            << s(u"one\ntwo\n\tthree") << int(Unicode) << true;
        QTest::newRow("blank at the end") << s(u"words \n") << int(Unicode) << false;
        QTest::newRow("carriage return") << s(u"one\r\ntwo") << int(Unicode) << false;
        QTest::newRow("lone carriage return") << s(u"one\rtwo") << int(Unicode) << false;
        QTest::newRow("run of blanks collapsed") << s(u"one  two") << int(Defaults) << false;
        QTest::newRow("full-width folded") << s(u"\uff21\uff11") << int(Unicode) << false;
        QTest::newRow("tracking dropped")
            << s(u"https://e.com/?utm_source=x") << int(Unicode | StripTracking) << false;
        // Normalizing leaves the surrogate alone, so the text counts as unchanged and the given
        // hash is used.
        QTest::newRow("lone surrogate") << (s(u"a") + QChar(0xDC00)) << int(Unicode) << true;
    }
    void givenHashStandsOnlyForAnUnchangedText() {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(bool, unchanged);
        const NormalizeOptions options = options_from(flags);
        // The marker is no real digest, so getting it back proves that the given hash was passed
        // through. For a changed text the result must equal the hash computed without it.
        const QString marker = QStringLiteral("hash of the text as given");
        QCOMPARE(normalized_hash(text, options, marker) == marker, unchanged);
        if (!unchanged)
            QCOMPARE(normalized_hash(text, options, marker), normalized_hash(text, options));
    }

    // Runs of blanks, the no-break space and the final line break stay, because trimming and
    // collapsing are not part of this function. A scheme with nothing after it is no link. In the
    // real link utm_id goes first, and then the slash that ended the path.
    void normalizeUrlsLeavesOtherTextAsIs() {
        const QString text = s(u"x  http  http:/ https:// \u00a0https://e.com/a/?utm_id=1\n");
        QCOMPARE(normalize_urls(text, true, true),
                 s(u"x  http  http:/ https:// \u00a0https://e.com/a\n"));
        QCOMPARE(normalize_urls(s(u"no links"), true, true), s(u"no links"));
    }
};

}  // namespace test_duplicate_normalizer

QUARLO_TEST_GUILESS_MAIN(test_duplicate_normalizer::TestDuplicateNormalizer)
#include "test_duplicate_normalizer.moc"
