/*
 * Follows a link from raw text to the desktop: splitting and rejoining it, recognising address
 * hosts, normalizing or refusing it, collecting links from running text, and opening them. In the
 * normalize and open tables a null QString stands for a refusal, which the test slots check apart
 * from the text itself. The opening test creates its FakeDesktopOpener before calling open_url and
 * then reads from it what was opened. The s() helper keeps the tables short by turning UTF-16
 * literals into QString.
 */
#include "platform/desktop_opener.h"
#include "platform/fake/fake_desktop_opener.h"
#include "utils/ip_address.h"
#include "utils/link_recognition.h"
#include "utils/url_parts.h"

#include <QUrl>
#include <QtTest>
#include "support/test_suite.h"

namespace test_link_recognition {

using namespace quarlo;

namespace {

// Without a length, fromUtf16 reads up to the terminating zero, so a literal with an embedded zero
// would be cut there.
QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

class TestLinkRecognition : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitsAndJoinsLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("parts");  // scheme, netloc, path, params, query, fragment
        QTest::addColumn<QString>("hostname");
        QTest::addColumn<QString>("port");

        QTest::newRow("all parts")
            << s(u"HTTPS://User@Ex.COM:8080/a/b;p=1?q=2&r#frag")
            << QStringList{s(u"https"), s(u"User@Ex.COM:8080"), s(u"/a/b"), s(u"p=1"), s(u"q=2&r"),
                           s(u"frag")}
            << s(u"ex.com") << s(u"8080");
        // A semicolon in an earlier path segment stays in the path; params come from the last
        // segment alone.
        QTest::newRow("params only on the last segment")
            << s(u"http://e.com/a;x/b")
            << QStringList{s(u"http"), s(u"e.com"), s(u"/a;x/b"), {}, {}, {}} << s(u"e.com")
            << QString();
        // The fragment runs from the first '#' to the end, so the later '?' belongs to it and
        // starts no query.
        QTest::newRow("query before fragment")
            << s(u"http://e.com?a=b#c?d")
            << QStringList{s(u"http"), s(u"e.com"), {}, {}, s(u"a=b"), s(u"c?d")} << s(u"e.com")
            << QString();
        // The colon with nothing after it stays in netloc, which lets the link be rejoined
        // unchanged, while port() is empty.
        QTest::newRow("last at sign ends the user part")
            << s(u"http://a@b@c.com:/")
            << QStringList{s(u"http"), s(u"a@b@c.com:"), s(u"/"), {}, {}, {}} << s(u"c.com")
            << QString();
        // The colons inside the brackets are part of the address. hostname() gives it without
        // brackets, and the port follows the closing one.
        QTest::newRow("IPv6 literal")
            << s(u"http://[::1]:80/")
            << QStringList{s(u"http"), s(u"[::1]:80"), s(u"/"), {}, {}, {}} << s(u"::1")
            << s(u"80");
        // In a mailto link the semicolon separates addresses, so it must not cut off params.
        QTest::newRow("mailto has a path, no params")
            << s(u"mailto:a@b.com;c@d.com?subject=x")
            << QStringList{s(u"mailto"), {}, s(u"a@b.com;c@d.com"), {}, s(u"subject=x"), {}}
            << QString() << QString();
    }
    void splitsAndJoinsLinks() {
        QFETCH(QString, url);
        QFETCH(QStringList, parts);
        QFETCH(QString, hostname);
        QFETCH(QString, port);
        const std::optional<UrlParts> split = split_url(url);
        QVERIFY(split);
        // QString treats null and empty as equal, so the {} entries in the table match a part of
        // either kind.
        QCOMPARE((QStringList{split->scheme, split->netloc, split->path, split->params,
                              split->query, split->fragment}),
                 parts);
        QCOMPARE(split->hostname(), hostname);
        QCOMPARE(split->port(), port);
        // Case is ignored because the split lowers the scheme: HTTPS comes back as https.
        QCOMPARE(join_url(*split).compare(url, Qt::CaseInsensitive), 0);
    }

    void refusesBadBrackets_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("unclosed") << s(u"http://[::1/x");
        QTest::newRow("stray close") << s(u"http://e.com]/");
        QTest::newRow("not an address") << s(u"http://[example.com]/");
        // Brackets are for IPv6 literals, so even a sound IPv4 address is refused inside them.
        QTest::newRow("IPv4 in brackets") << s(u"http://[127.0.0.1]/");
        QTest::newRow("text before") << s(u"http://a[::1]/");
        QTest::newRow("text after") << s(u"http://[::1]a/");
    }
    void refusesBadBrackets() {
        QFETCH(QString, url);
        QVERIFY(!split_url(url));
    }

    void joinKeepsPathApartFromHost() {
        // The split gives the path "/" and the params "p". Once the path is cleared, the join has
        // to put the slash back, or ";p" would run into the host as e.com;p.
        UrlParts parts = *split_url(u"http://e.com/;p");
        parts.path.clear();
        QCOMPARE(join_url(parts), s(u"http://e.com/;p"));
        parts = *split_url(u"http:////x");
        QCOMPARE(join_url(parts), s(u"http:////x"));
    }

    void recognisesIpAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("v4");
        QTest::addColumn<bool>("v6");
        QTest::newRow("v4") << s(u"192.168.0.255") << true << false;
        // Leading zeros are refused because some readers take such a number as octal.
        QTest::newRow("v4 leading zero") << s(u"192.168.0.01") << false << false;
        QTest::newRow("v4 out of range") << s(u"256.1.1.1") << false << false;
        QTest::newRow("v4 short") << s(u"10.1") << false << false;
        QTest::newRow("v6 loopback") << s(u"::1") << false << true;
        QTest::newRow("v6 full") << s(u"2001:db8:0:0:0:0:2:1") << false << true;
        // The dotted tail fills the last two of the eight groups.
        QTest::newRow("v6 with v4 tail") << s(u"::ffff:10.0.0.1") << false << true;
        // The zone name after '%' is accepted as part of the address text.
        QTest::newRow("v6 zone") << s(u"fe80::1%eth0") << false << true;
        QTest::newRow("v6 two gaps") << s(u"1::2::3") << false << false;
        // Eight groups are already written out, so the double colon would stand for no group at
        // all.
        QTest::newRow("v6 gap for nothing") << s(u"1:2:3:4::5:6:7:8") << false << false;
        // A dotted part may stand only at the end of an IPv6 address.
        QTest::newRow("v6 v4 not last") << s(u"1.2.3.4::") << false << false;
        QTest::newRow("v6 long group") << s(u"12345::") << false << false;
    }
    void recognisesIpAddresses() {
        QFETCH(QString, text);
        QFETCH(bool, v4);
        QFETCH(bool, v6);
        QCOMPARE(is_ipv4_address(text), v4);
        QCOMPARE(is_ipv6_address(text), v6);
    }

    void normalizesUrls_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");  // null: refused

        // Blanks around the link are trimmed, but the host keeps its capitals.
        QTest::newRow("https") << s(u"  https://Example.COM/Path?x=1  ")
                               << s(u"https://Example.COM/Path?x=1");
        QTest::newRow("bare www, three labels")
            << s(u"www.example.com") << s(u"https://www.example.com");
        QTest::newRow("bare WWW, case kept")
            << s(u"WWW.Example.com/a") << s(u"https://WWW.Example.com/a");
        QTest::newRow("bare www, two labels") << s(u"www.example") << QString();
        QTest::newRow("two labels with scheme")
            << s(u"https://www.example") << s(u"https://www.example");
        QTest::newRow("inner blank") << s(u"https://e.com/a b") << QString();
        QTest::newRow("empty") << s(u"   ") << QString();
        QTest::newRow("underscore in host") << s(u"https://my_host.example.com/") << QString();
        // Ports run from 1 to 65535. A colon without a number passes, as the "empty port" row
        // shows.
        QTest::newRow("port 0") << s(u"http://e.com:0/") << QString();
        QTest::newRow("port 65535") << s(u"http://e.com:65535/") << s(u"http://e.com:65535/");
        QTest::newRow("port 65536") << s(u"http://e.com:65536/") << QString();
        QTest::newRow("port not a number") << s(u"http://e.com:8o/") << QString();
        QTest::newRow("empty port") << s(u"http://e.com:/") << s(u"http://e.com:/");
        // A host of one label is refused, with localhost as the exception below.
        QTest::newRow("single label") << s(u"http://intranet/") << QString();
        QTest::newRow("localhost")
            << s(u"http://localhost:8000/x") << s(u"http://localhost:8000/x");
        QTest::newRow("IPv4") << s(u"http://192.168.1.10/") << s(u"http://192.168.1.10/");
        QTest::newRow("IPv6") << s(u"http://[2001:db8::1]:8080/")
                              << s(u"http://[2001:db8::1]:8080/");
        // Some resolvers read this as 127.0.0.1. It is neither a plain dotted IPv4 address nor a
        // name with a usable top label.
        QTest::newRow("odd IPv4 form") << s(u"http://0x7f.1/") << QString();
        QTest::newRow("ftp") << s(u"ftp://files.example.com/") << QString();
        // The tail looks like a host on purpose: the scheme alone must be enough to refuse the
        // link.
        QTest::newRow("javascript") << s(u"javascript:alert(1)//e.com") << QString();
        QTest::newRow("file") << s(u"file:///etc/passwd") << QString();
        QTest::newRow("unclosed bracket") << s(u"http://[::1/") << QString();
        // One final dot marks the DNS root and is kept. It does not count as an empty label,
        // unlike the gap in a..com.
        QTest::newRow("trailing dot") << s(u"https://example.com./") << s(u"https://example.com./");
        QTest::newRow("IDN") << s(u"https://b\u00fccher.example/")
                             << s(u"https://b\u00fccher.example/");
        // The xn-- form may hold a digit in the top label, which is refused in an ordinary one
        // such as c0m.
        QTest::newRow("punycode top label")
            << s(u"https://e.xn--p1ai/") << s(u"https://e.xn--p1ai/");
        QTest::newRow("top label with digit") << s(u"https://e.c0m/") << QString();
        // The top label here has 25 letters.
        QTest::newRow("top label too long")
            << s(u"https://e.abcdefghijklmnopqrstuvwxy/") << QString();
        QTest::newRow("label starting with hyphen") << s(u"https://-e.com/") << QString();
        QTest::newRow("empty label") << s(u"https://a..com/") << QString();
        // DNS allows 63 characters in a label, so this one is too long by one.
        QTest::newRow("label of 64")
            << (s(u"https://") + QString(64, u'a') + s(u".com/")) << QString();
        QTest::newRow("user part")
            << s(u"https://user:pw@example.com/") << s(u"https://user:pw@example.com/");
        QTest::newRow("no host") << s(u"https:///path") << QString();

        QTest::newRow("mailto") << s(u"mailto:Ann.Lee@example.org?subject=Hi")
                                << s(u"mailto:Ann.Lee@example.org?subject=Hi");
        QTest::newRow("MAILTO") << s(u"MAILTO:a@b.info") << s(u"MAILTO:a@b.info");
        // The address rules are tighter than for web hosts: one '@', something before it, a dot in
        // the domain and more than one letter in its last label.
        QTest::newRow("mailto one-letter top") << s(u"mailto:a@b.c") << QString();
        QTest::newRow("mailto two at signs") << s(u"mailto:a@b@c.com") << QString();
        QTest::newRow("mailto no user") << s(u"mailto:@b.com") << QString();
        QTest::newRow("mailto no dot") << s(u"mailto:a@localhost") << QString();
    }
    void normalizesUrls() {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        const QString out = normalize_url(raw);
        // QString calls null and empty equal, so the comparison below would let an empty result
        // pass for a refusal. The null state is compared first.
        QCOMPARE(out.isNull(), expected.isNull());
        QCOMPARE(out, expected);
    }

    void extractsUrls_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");

        // The bracket and full stop belong to the sentence and are cut from the end of the link.
        QTest::newRow("closing punctuation dropped")
            << s(u"Read the docs (see https://example.com/guide).") << 8
            << QStringList{s(u"https://example.com/guide")};
        // Repeats are found without regard to case, even in the path, and the first spelling is
        // the one listed.
        QTest::newRow("repeat in other case listed once")
            << s(u"https://Example.com/A and https://example.com/a") << 8
            << QStringList{s(u"https://Example.com/A")};
        QTest::newRow("text order, all kinds")
            << s(u"mail <mailto:a@b.com>, site www.shop.example.com; ip 'http://10.0.0.1/x'") << 8
            << QStringList{s(u"mailto:a@b.com"), s(u"https://www.shop.example.com"),
                           s(u"http://10.0.0.1/x")};
        QTest::newRow("refused candidates skipped")
            << s(u"ftp://x.com www.two https://ok.example.org]]") << 8
            << QStringList{s(u"https://ok.example.org")};
        QTest::newRow("stops at limit") << s(u"https://a.com https://b.com https://c.com") << 2
                                        << QStringList{s(u"https://a.com"), s(u"https://b.com")};
        QTest::newRow("no limit, no links") << s(u"https://a.com") << 0 << QStringList{};
        QTest::newRow("bare starts") << s(u"http:// www. mailto:") << 8 << QStringList{};
    }
    void extractsUrls() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        QCOMPARE(extract_urls(text, limit), expected);
    }

    void defaultLimitIsEight() {
        QString text;
        // Ten different hosts, so that dropping repeats cannot be what lowers the number to eight.
        for (int i = 0; i < 10; ++i)
            text += QStringLiteral("https://site%1.example.com ").arg(i);
        QCOMPARE(extract_urls(text).size(), 8);
    }

    void opensOnlyAcceptedLinks_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("opened");  // null: nothing opened

        QTest::newRow("web link") << s(u"https://example.com/a?b=c")
                                  << s(u"https://example.com/a?b=c");
        QTest::newRow("bare www") << s(u"www.example.co.uk") << s(u"https://www.example.co.uk");
        QTest::newRow("refused host") << s(u"http://intranet/") << QString();
        QTest::newRow("refused scheme") << s(u"file:///etc/passwd") << QString();
        // split_url ends the user part at the last '@' and would give example.com, a sound host.
        // The link must still not be opened, since another parser may pick a different host.
        QTest::newRow("hosts read differently") << s(u"https://a@b@example.com/") << QString();
        // Field names match in any case, and the kept fields retain their spelling, order and
        // percent encoding.
        QTest::newRow("mailto keeps mail fields")
            << s(u"mailto:a@b.com?Subject=Hi&body=x%20y&CC=c@d.com")
            << s(u"mailto:a@b.com?Subject=Hi&body=x%20y&CC=c@d.com");
        // %61 is the letter a, so the last field is really "attachment" and must go like the
        // plainly written one.
        QTest::newRow("mailto drops attachments")
            << s(u"mailto:a@b.com?attach=/home/u/.ssh/id_rsa&subject=Hi&%61ttachment=x")
            << s(u"mailto:a@b.com?subject=Hi");
        // When no field is left, the question mark goes too.
        QTest::newRow("mailto only attachment")
            << s(u"mailto:a@b.com?attach=~/.gnupg") << s(u"mailto:a@b.com");
    }
    void opensOnlyAcceptedLinks() {
        QFETCH(QString, raw);
        QFETCH(QString, opened);
        // Must exist before open_url runs: the call gets no opener as an argument, and the checks
        // below read this object.
        FakeDesktopOpener desktop;
        const bool ok = open_url(raw);
        QCOMPARE(ok, !opened.isNull());
        if (opened.isNull()) {
            QVERIFY(desktop.opened.isEmpty());
        } else {
            QCOMPARE(desktop.opened.size(), 1);
            // The fully encoded form shows the link as it is handed over. The default form would
            // decode x%20y to a blank and miss a change in encoding.
            QCOMPARE(desktop.opened.front().toString(QUrl::FullyEncoded), opened);
        }
    }
};

}  // namespace test_link_recognition

QUARLO_TEST_GUILESS_MAIN(test_link_recognition::TestLinkRecognition)
#include "test_link_recognition.moc"
