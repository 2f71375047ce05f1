/*
 * Checks how file paths are read from the two clipboard forms, text/uri-list and
 * x-special/gnome-copied-files, and how the second is written. Parser rows mix recorded offers of
 * real file managers with short made-up ones. The last test goes through a FakeClipboard and its
 * reader instead, to show which form wins when both are offered and what a size limit does.
 */
#include <QtTest>

#include "core/capture/clipboard_file_list.h"
#include "platform/fake/fake_clipboard.h"
#include "support/recorded_offer.h"
#include "support/test_suite.h"

namespace test_clipboard_file_list {

using namespace quarlo;
using namespace Qt::StringLiterals;

namespace {

// The files behind the recorded offers, in the order they are listed there. The space and the
// umlaut make percent decoding and UTF-8 part of each comparison with this list.
const QStringList RECORDED_PATHS = {u"/tmp/capx/src/Ordner ü"_s, u"/tmp/capx/src/a file.txt"_s,
                                    u"/tmp/capx/src/script.sh"_s};

QByteArray recorded(const QString& offer, const QString& target) {
    return test::recorded_offer(offer).answers.value(target);
}

}  // namespace

// File lists as the file managers offer them: what is read holds the paths and no byte more.
class TestClipboardFileList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void uriLists_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("pcmanfm 1.3.2, ended by a NUL")
            << recorded(u"pcmanfm-copy"_s, u"text/uri-list"_s) << RECORDED_PATHS;
        QTest::newRow("Thunar 4.18.4")
            << recorded(u"thunar-copy"_s, u"text/uri-list"_s) << RECORDED_PATHS;
        // Of five lines two survive: the comment, the blank line and the https URL are dropped,
        // %20 becomes a space, and the blanks around the last URL are trimmed.
        QTest::newRow("comments, other URLs and blank lines")
            << QByteArray(
                   "# a comment\r\n\r\nhttps://example.org/x\r\nfile:///a%20b\r\n  file:///c  \r\n")
            << QStringList{u"/a b"_s, u"/c"_s};
        // The length is given because the text holds NULs: 14 written bytes and the literal's own
        // NUL make 15.
        QTest::newRow("NULs around a line")
            << QByteArray("\0file:///a\0\0\n\0", 15) << QStringList{u"/a"_s};
        // This NUL appears only after percent decoding, so dropping raw NUL bytes from the list
        // beforehand would not catch it.
        QTest::newRow("an encoded NUL") << QByteArray("file:///a%00b\r\n") << QStringList{u"/ab"_s};
        QTest::newRow("nothing but NULs") << QByteArray(3, '\0') << QStringList();
    }
    void uriLists() {
        QFETCH(QByteArray, list);
        QFETCH(QStringList, paths);
        QCOMPARE(paths_from_uri_list(list), paths);
    }

    void gnomeCopiedFiles_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QStringList>("paths");
        const QString gnome = u"x-special/gnome-copied-files"_s;
        QTest::newRow("pcmanfm copy, ended by a NUL")
            << recorded(u"pcmanfm-copy"_s, gnome) << RECORDED_PATHS;
        // Cut and copy give the same result: the word has to be there, but the returned paths do
        // not tell which one it was.
        QTest::newRow("pcmanfm cut, ended by a NUL")
            << recorded(u"pcmanfm-cut"_s, gnome) << RECORDED_PATHS;
        QTest::newRow("Thunar copy") << recorded(u"thunar-copy"_s, gnome) << RECORDED_PATHS;
        QTest::newRow("Thunar cut") << recorded(u"thunar-cut"_s, gnome) << RECORDED_PATHS;
        // The first line must be copy or cut. With another word, or with a URI in its place, the
        // whole value is refused, including the valid URIs that follow.
        QTest::newRow("another word first") << QByteArray("move\nfile:///a") << QStringList();
        QTest::newRow("a URI first") << QByteArray("file:///a\nfile:///b") << QStringList();
        QTest::newRow("the word alone") << QByteArray("copy") << QStringList();
        QTest::newRow("empty") << QByteArray() << QStringList();
    }
    void gnomeCopiedFiles() {
        QFETCH(QByteArray, value);
        QFETCH(QStringList, paths);
        QCOMPARE(paths_from_gnome_copied_files(value), paths);
    }

    // What we offer is what Thunar offers, and reads back as it was written.
    void gnomeCopiedFilesAreWrittenAsThunarWritesThem() {
        QList<QUrl> urls;
        for (const QString& path : RECORDED_PATHS)
            urls.append(QUrl::fromLocalFile(path));
        // A comparison byte for byte: the escaping of the space and the umlaut, the separators and
        // the ending must all match the recording.
        QCOMPARE(gnome_copied_files(urls),
                 recorded(u"thunar-copy"_s, u"x-special/gnome-copied-files"_s));
        QCOMPARE(paths_from_gnome_copied_files(gnome_copied_files(urls)), RECORDED_PATHS);
    }

    void offeredPaths_data() {
        QTest::addColumn<FakeClipboard::Content>("content");
        QTest::addColumn<qsizetype>("max_bytes");
        // Three outcomes have to stay apart: a list of paths, an empty list when no file is
        // offered, and no value at all when a list exceeds max_bytes.
        QTest::addColumn<std::optional<QStringList>>("paths");
        const QByteArray uris = "file:///u\r\n";
        const QByteArray gnome = "cut\nfile:///g";
        const QString uri_list = u"text/uri-list"_s;
        const QString copied = u"x-special/gnome-copied-files"_s;
        using Paths = std::optional<QStringList>;
        QTest::newRow("both: the URI list")
            << FakeClipboard::Content{{uri_list, uris}, {copied, gnome}} << qsizetype(100)
            << Paths(QStringList{u"/u"_s});
        QTest::newRow("the GNOME list alone") << FakeClipboard::Content{{copied, gnome}}
                                              << qsizetype(100) << Paths(QStringList{u"/g"_s});
        // Finding no file in the URI list is not the end of the search; the GNOME list is tried
        // next.
        QTest::newRow("a URI list of no file, then the GNOME list")
            << FakeClipboard::Content{{uri_list, "https://example.org/\r\n"}, {copied, gnome}}
            << qsizetype(100) << Paths(QStringList{u"/g"_s});
        // Text that looks like a path is not taken for a file.
        QTest::newRow("text only") << FakeClipboard::Content{{u"text/plain"_s, "/etc/passwd"}}
                                   << qsizetype(100) << Paths(QStringList());
        // The list has 11 bytes and the GNOME one below 13, so both pass a limit of 100 and exceed
        // one of 5.
        QTest::newRow("a list too long")
            << FakeClipboard::Content{{uri_list, uris}} << qsizetype(5) << Paths();
        QTest::newRow("a GNOME list too long")
            << FakeClipboard::Content{{copied, gnome}} << qsizetype(5) << Paths();
    }
    void offeredPaths() {
        QFETCH(FakeClipboard::Content, content);
        QFETCH(qsizetype, max_bytes);
        QFETCH(std::optional<QStringList>, paths);
        FakeClipboard clipboard;
        clipboard.set_content(content);
        const std::unique_ptr<ClipboardReader> reader = clipboard.open();
        QVERIFY(reader);
        QCOMPARE(read_offered_paths(*reader, max_bytes), paths);
    }
};

}  // namespace test_clipboard_file_list

QUARLO_TEST_GUILESS_MAIN(test_clipboard_file_list::TestClipboardFileList)
#include "test_clipboard_file_list.moc"
