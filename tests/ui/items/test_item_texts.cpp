// The texts that describe items: relative times, shortened links, file names and counts
// (also from the snapshot alone), drag labels, summaries, byte sizes, source programs,
// highlighting and titles, in English and, where a language writes them its own way, in it.

#include <QDir>
#include <QtTest>

#include "core/capture/file_snapshot.h"
#include "support/test_environment.h"
#include "ui/items/item_texts.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_item_texts {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// All ages in relativeTime_data are measured back from this instant. It is written in UTC, so the
// expected texts hold in whatever zone the machine runs.
const QDateTime NOW = QDateTime::fromString(u"2024-05-01T12:00:00Z"_s, Qt::ISODate);

// Several paths go into the text one per line. The blob key is set even when no snapshot is given,
// with empty bytes, and the tests use such a record as a plain path reference.
Record file_item(const QString& text, const QByteArray& snapshot = {}) {
    return {{record::CONTENT_TYPE, u"filepath"_s}, {record::CONTENT_TEXT, text},
            {record::CONTENT_BLOB, snapshot}};
}

// Unlike file_item this sets no blob key. The type can be replaced, as titlesAndLabels does with
// "image" to reach the label of a type.
Record text_item(const QString& text, const QString& type = u"text"_s) {
    return {{record::CONTENT_TYPE, type}, {record::CONTENT_TEXT, text}};
}

// The text goes in unescaped, so a caller passes what should stand in the HTML: for a match on
// "R&D" that is "R&amp;D". The style must equal the one items::highlight_preview writes, character
// for character.
QString highlighted(const QString& text) {
    return u"<span style='background:#3D3880; color:white;'>"_s + text + u"</span>"_s;
}

}  // namespace

// Tests with a _data partner run once per row, with init() before each run. Expected texts are
// English unless a test loads another language, and such a test loads English again at its end,
// because the tests after it rely on it.
class TestItemTexts : public QObject {
    Q_OBJECT

private:
    // Replaced in init(), so each row builds its files in its own environment. Several rows of
    // dragLabelsOfFiles use the same names, such as f/a/, once beside a folder and once beside a
    // file.
    std::unique_ptr<test::TestEnvironment> env_;

    // Files on disk under the test folder; a name ending in "/" is a folder.
    QString make(const QString& relative) {
        // The slash at the end of the argument decides between folder and file; nothing is looked
        // up on disk first.
        const QString path = env_->path(relative);
        if (relative.endsWith(u'/'))
            QDir().mkpath(path);
        else
            test::writeFile(path, "x");
        // cleanPath drops the trailing slash, so "sel/dir/" comes back ending in "dir". The record
        // then holds no hint that this is a folder, and the code under test has to find that out
        // from the disk.
        return QDir::cleanPath(path);
    }

    // Hands on just the archive bytes, the part a record keeps under CONTENT_BLOB, so the result
    // can go straight into file_item.
    QByteArray snapshot_of(const QStringList& paths) {
        const FileSnapshot snapshot = create_file_snapshot(paths, 1 << 20);
        return snapshot.bytes;
    }

private Q_SLOTS:
    // Runs once before the first test. The _data functions and the comparisons depend on the
    // English texts being loaded by then.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    void init() { env_ = std::make_unique<test::TestEnvironment>(); }

    // The rows sit in pairs on both sides of each change of unit. Units are cut, not rounded: 3599
    // s is 59 whole minutes and 86399 s is 23 whole hours, while one second more gives "1 h ago"
    // and "1 d ago".
    void relativeTime_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s") << u"2024-05-01T11:59:01Z"_s << u"Just now"_s;
        QTest::newRow("60 s") << u"2024-05-01T11:59:00Z"_s << u"1 min ago"_s;
        QTest::newRow("3599 s") << u"2024-05-01T11:00:01Z"_s << u"59 min ago"_s;
        QTest::newRow("1 h") << u"2024-05-01T11:00:00Z"_s << u"1 h ago"_s;
        QTest::newRow("86399 s") << u"2024-04-30T12:00:01Z"_s << u"23 h ago"_s;
        QTest::newRow("1 day") << u"2024-04-30T12:00:00Z"_s << u"1 d ago"_s;
        // A stored time later than the clock gives a negative age, here a whole day, and ends in
        // the same text as an age under one minute.
        QTest::newRow("in the future") << u"2024-05-02T12:00:00Z"_s << u"Just now"_s;
        // Read as UTC this is 120 s before NOW. Read as local time the answer would shift with the
        // zone of the machine.
        QTest::newRow("no zone is UTC") << u"2024-05-01T11:58:00"_s << u"2 min ago"_s;
        // 13:58 at +02:00 is 11:58 in UTC, again two minutes before NOW.
        QTest::newRow("a numeric offset") << u"2024-05-01T13:58:00+02:00"_s << u"2 min ago"_s;
        QTest::newRow("a blank for the T") << u"2024-05-01 09:00:00"_s << u"3 h ago"_s;
        // The instant lies 60.1 s before NOW, which makes one whole minute. A time with
        // milliseconds has to be parsed like the others.
        QTest::newRow("fractions are cut") << u"2024-05-01T11:58:59.900Z"_s << u"1 min ago"_s;
        // Text that can't be read as a date gives an empty string, as a null string does, so no
        // invented age is shown.
        QTest::newRow("no date") << u"yesterday"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void relativeTime() {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        // A clock fixed at NOW takes the place of the system time; with real time the expected
        // ages would change from one run to the next.
        const ManualClock clock(NOW);
        QCOMPARE(items::fmt_time(stored, clock), text);
    }

    void shortenedLinks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        // The limit is 55 UTF-16 units, and the ellipsis comes on top of it. With 54 letters
        // before an emoji, the emoji fills units 55 and 56, so a cut at 55 would split it; the
        // whole emoji goes and 54 letters remain.
        const QString fifty_five(55, u'a');
        QTest::newRow("55 characters stay") << fifty_five << fifty_five;
        QTest::newRow("56 are cut") << fifty_five + u'b' << fifty_five + QChar(0x2026);
        // An emoji is two UTF-16 units: the cut never leaves half of one.
        QTest::newRow("no half character")
            << QString(54, u'a') + u"😀tail"_s << QString(54, u'a') + QChar(0x2026);
    }
    void shortenedLinks() {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QCOMPARE(items::shorten(url), shown);
    }

    // Plain bytes have no decimals; from 1024 on the value is divided by 1024 per unit and shown
    // with one decimal, so 1536 gives 1536 / 1024 = 1.5 KB.
    void byteSizes_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << u"0 B"_s;
        // A negative size is shown as zero and not with a minus sign.
        QTest::newRow("negative") << qint64(-5) << u"0 B"_s;
        QTest::newRow("1023") << qint64(1023) << u"1023 B"_s;
        QTest::newRow("1024") << qint64(1024) << u"1.0 KB"_s;
        QTest::newRow("1536") << qint64(1536) << u"1.5 KB"_s;
        QTest::newRow("1 MiB") << qint64(1048576) << u"1.0 MB"_s;
        // GB is the largest unit, so the number grows past 1024 instead of moving on. The first
        // factor is a qint64 so that the product, 2 to the power of 41, is computed in 64 bits; it
        // would overflow an int.
        QTest::newRow("2048 GiB stays in GB") << qint64(2048) * 1024 * 1024 * 1024 << u"2048.0 GB"_s;
    }
    void byteSizes() {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(items::format_bytes(value), text);
    }

    void fileNames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // Both separators count, whichever system the test runs on. A slash at the end is dropped
        // before the last part is taken, so /home/a/photos/ gives "photos", and the \r of a
        // Windows line end goes with the trimming.
        QTest::newRow("lines trimmed, blanks skipped")
            << u"  /home/a/report.pdf \n\n/home/a/photos/\r\nC:\\Users\\b\\notes.txt"_s
            << QStringList{u"report.pdf"_s, u"photos"_s, u"notes.txt"_s};
        // These paths have no last part to take. They are kept whole, since an empty name would
        // otherwise be listed.
        QTest::newRow("a bare drive and the root") << u"C:\\\n/"_s << QStringList{u"C:\\"_s, u"/"_s};
        QTest::newRow("nothing") << u" \n "_s << QStringList{};
    }
    void fileNames() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QCOMPARE(items::file_names_from_text(text), names);
    }

    void fileDescriptions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<QString>("shown");
        // Four names are one more than are listed in full, so this text shows the short form with
        // a snapshot and the untouched lines without one.
        const QString four = u"/d/a.txt\n/d/b.txt\n/d/c.txt\n/d/e.txt"_s;
        // The short form counts all four names but writes out just the first two.
        QTest::newRow("four names from a snapshot")
            << four << true << u"4 items: a.txt, b.txt"_s + QChar(0x2026);
        QTest::newRow("the same without snapshot: the raw lines") << four << false << four;
        QTest::newRow("three names") << u"/d/a.txt\n/d/b.txt\n/d/c.txt"_s << true
                                     << u"a.txt, b.txt, c.txt"_s;
        QTest::newRow("one name") << u"/d/a.txt"_s << true << u"a.txt"_s;
        // With no name to show, the general word for the type stands in, so the description isn't
        // empty.
        QTest::newRow("no names") << QString() << true << u"File"_s;
    }
    void fileDescriptions() {
        QFETCH(QString, text);
        QFETCH(bool, snapshot);
        QFETCH(QString, shown);
        // "PK" is merely a blob that isn't empty. It holds no readable archive, so the names in
        // these rows can come from nothing but the text.
        QCOMPARE(items::file_display_text(file_item(text, snapshot ? QByteArray("PK") : QByteArray())), shown);
    }

    // Counts come from the disk while every path exists, else from the snapshot's roots.
    void fileAndFolderCounts() {
        // inner.txt lies inside the chosen folder and must not be counted: a folder counts as one,
        // whatever it holds. That applies to the disk and to the roots of the archive alike.
        const QString file = make(u"sel/a.txt"_s);
        const QString folder = make(u"sel/dir/"_s);
        make(u"sel/dir/inner.txt"_s);
        const QByteArray snapshot = snapshot_of({file, folder});
        const QString gone = env_->path(u"sel/gone.txt"_s);
        using Counts = items::FileFolderCounts;

        QCOMPARE(items::file_folder_counts(file_item(file + u'\n' + folder)), (Counts{1, 1}));
        // Counts holds files first and folders second, so a single folder is {0, 1}.
        QCOMPARE(items::file_folder_counts(file_item(folder)), (Counts{0, 1}));
        // A missing path counts as a file only when no folder was seen.
        QCOMPARE(items::file_folder_counts(file_item(file + u'\n' + gone)), (Counts{2, 0}));
        // The folder was seen on disk, so the missing path adds nothing. Together with the file
        // before it, this shows that a missing path is left out rather than guessed at once a
        // folder is present.
        QCOMPARE(items::file_folder_counts(file_item(folder + u'\n' + gone)), (Counts{0, 1}));
        // With a snapshot, a missing path hands the count to the archive.
        QCOMPARE(items::file_folder_counts(file_item(gone, snapshot)), (Counts{1, 1}));
        QCOMPARE(items::snapshot_file_folder_counts(snapshot), (Counts{1, 1}));
        // Bytes that aren't an archive give zero for both counts and no error.
        QCOMPARE(items::snapshot_file_folder_counts("not an archive"), (Counts{0, 0}));
        // The path is missing and the archive can't be read, so the count falls back to the stored
        // text: one missing path and no folder seen make one file.
        QCOMPARE(items::file_folder_counts(file_item(gone, "not an archive")), (Counts{1, 0}));
    }

    void dragLabelsOfFiles_data() {
        QTest::addColumn<QStringList>("paths");  // made on disk unless they start with "gone"
        // For a single path this is its own name, for several it is their number.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("one folder") << QStringList{u"f/photos/"_s} << u"photos"_s << u"Folder"_s;
        // Only what follows the last dot counts as the extension, so "archive.tar.gz" is a GZ
        // file, with the extension in capitals.
        QTest::newRow("one typed file") << QStringList{u"f/archive.tar.gz"_s} << u"archive.tar.gz"_s
                                        << u"GZ file"_s;
        QTest::newRow("a file without extension") << QStringList{u"f/README"_s} << u"README"_s
                                                  << u"File"_s;
        // The dot at the start belongs to the name. Taken as a separator it would give "BASHRC
        // file".
        QTest::newRow("a leading dot is no extension") << QStringList{u"f/.bashrc"_s} << u".bashrc"_s
                                                       << u"File"_s;
        // With several paths the kind depends on the mix: folders alone, files alone, or both. The
        // files must therefore exist when the label is made.
        QTest::newRow("folders") << QStringList{u"f/a/"_s, u"f/b/"_s} << u"2 items"_s
                                 << u"Folder selection"_s;
        QTest::newRow("mixed") << QStringList{u"f/a/"_s, u"f/b.txt"_s} << u"2 items"_s
                               << u"Files and folders"_s;
        QTest::newRow("files") << QStringList{u"f/a.txt"_s, u"f/b.txt"_s, u"f/c.txt"_s}
                               << u"3 items"_s << u"File selection"_s;
        // An empty text still needs something to show while dragging, so the name is a general
        // phrase and the kind is the plain "File".
        QTest::newRow("no names") << QStringList{} << u"File selection"_s << u"File"_s;
    }
    void dragLabelsOfFiles() {
        QFETCH(QStringList, paths);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QStringList made;
        for (const QString& path : paths)
            made.append(make(path));
        // The paths come from make() without a closing slash, so "Folder" as a kind can come only
        // from looking at the disk.
        const items::DragLabel label = items::drag_file_name_and_kind(file_item(made.join(u'\n')));
        QCOMPARE(label.name, name);
        QCOMPARE(label.kind, kind);
    }

    void dragLabelsOfTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        // At most five words are kept. The comma after "five" is removed before the three dots, or
        // the label would read "five,...".
        QTest::newRow("six words") << u"one two three four five, six"_s << u"one two three four five..."_s;
        // Nothing is cut here, so the punctuation at the end stays.
        QTest::newRow("five words keep their comma") << u"one two three four five,"_s
                                                     << u"one two three four five,"_s;
        QTest::newRow("whitespace collapsed") << u"  a\n\tb  "_s << u"a b"_s;
        QTest::newRow("blank") << u" \n "_s << u"Text snippet"_s;
    }
    void dragLabelsOfTexts() {
        QFETCH(QString, text);
        QFETCH(QString, label);
        const items::DragLabel drag = items::drag_text_name_and_kind(text_item(text));
        QCOMPARE(drag.name, label);
        QCOMPARE(drag.kind, u"Text"_s);
    }

    // A summary joins up to three parts: the count, the size and whether the content is held or
    // just pointed to.
    void fileSummaries() {
        const QString a = make(u"s/a.txt"_s);
        const QString b = make(u"s/b.txt"_s);
        const QString dir = make(u"s/dir/"_s);
        Record two = file_item(a + u'\n' + b, "PK");
        // Each file on disk holds a single byte, so the 1.5 KB in the summary can come only from
        // this stored size.
        two.insert(record::SIZE_BYTES, 1536);
        QCOMPARE(items::file_summary(two), u"2 files - 1.5 KB - Snapshot"_s);
        QCOMPARE(items::file_summary(file_item(dir)), u"1 folder - Path reference"_s);
        // Neither path exists, so it can't be told whether they are files or folders, and the
        // neutral word "paths" is used.
        QCOMPARE(items::file_summary(file_item(env_->path(u"x"_s) + u"\n/gone/y"_s)),
                 u"2 paths - Path reference"_s);
        // Without any path the note about a path reference is left out too.
        QCOMPARE(items::file_summary(file_item(QString())), u"File"_s);
        // In the interface's language, units included.
        i18n::init(paths::locale_dir(), u"ru"_s);
        // Russian has its own noun form for 2, so the right plural has to be chosen for the number
        // and not just the word translated.
        QCOMPARE(items::file_summary(two), u"2 файла - 1.5 КБ - Снимок"_s);
        QCOMPARE(items::file_summary(file_item(dir)), u"1 папка - Ссылка на путь"_s);
        i18n::init(paths::locale_dir(), u"en"_s);
    }

    void byteSizesInTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        // The unit is translated, but the number keeps its point in all these languages: 1.5 in
        // Russian, not 1,5.
        QTest::newRow("fr bytes") << u"fr"_s << qint64(1023) << u"1023 o"_s;
        QTest::newRow("ru kilobytes") << u"ru"_s << qint64(1536) << u"1.5 КБ"_s;
        QTest::newRow("ar megabytes") << u"ar"_s << qint64(1048576) << u"1.0 ميغابايت"_s;
        QTest::newRow("uk gigabytes") << u"uk"_s << qint64(3) * 1024 * 1024 * 1024 << u"3.0 ГБ"_s;
    }
    void byteSizesInTheLanguage() {
        QFETCH(QString, language);
        QFETCH(qint64, value);
        QFETCH(QString, text);
        i18n::init(paths::locale_dir(), language);
        const QString shown = items::format_bytes(value);
        // English comes back before the comparison, because a failing QCOMPARE leaves the function
        // at once and the next tests would run in the wrong language.
        i18n::init(paths::locale_dir(), u"en"_s);
        QCOMPARE(shown, text);
    }

    // The capture stores "Unknown" for a program it could not tell: the views say so in the
    // interface's language, as they do for an item without a source.
    void sourceNames_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a program") << u" Firefox "_s << true << u"Firefox"_s;
        QTest::newRow("none") << QString() << false << u"Unbekannt"_s;
        QTest::newRow("blank") << u"  "_s << false << u"Unbekannt"_s;
        // The comparison is exact, letter case included. "Unknown" means no source, while
        // "unknown" in the last row is taken as a program of that name.
        QTest::newRow("the capture's word") << u"Unknown"_s << false << u"Unbekannt"_s;
        QTest::newRow("a program of another case") << u"unknown"_s << true << u"unknown"_s;
    }
    void sourceNames() {
        QFETCH(QString, stored);
        QFETCH(bool, known);
        QFETCH(QString, shown);
        // German sets the translated word apart from the stored one: in English both would read
        // "Unknown", and a label that merely passed the stored text on would go unnoticed.
        i18n::init(paths::locale_dir(), u"de"_s);
        const QString label = items::source_app_label(stored);
        i18n::init(paths::locale_dir(), u"en"_s);
        QCOMPARE(items::is_known_source(stored), known);
        QCOMPARE(label, shown);
    }

    // Matching happens in the raw text; each piece is escaped afterwards, so a query never
    // lands inside an entity.
    void highlighting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("html");
        // Each match gets its own span, and the text inside keeps its own letters rather than
        // those of the query.
        QTest::newRow("any case, own case kept")
            << u"Tom and TOM"_s << u"tom"_s << highlighted(u"Tom"_s) + u" and "_s + highlighted(u"TOM"_s);
        QTest::newRow("an ampersand") << u"R&D & r&d"_s << u"r&d"_s
                                      << highlighted(u"R&amp;D"_s) + u" &amp; "_s + highlighted(u"r&amp;d"_s);
        // Escaped first, the text would be "Q&amp;A" and the query would hit the letters of the
        // entity. Searched in "Q&A" it finds nothing.
        QTest::newRow("amp is no match inside &amp;") << u"Q&A"_s << u"amp"_s << u"Q&amp;A"_s;
        QTest::newRow("lt is no match inside &lt;") << u"a<b"_s << u"lt"_s << u"a&lt;b"_s;
        QTest::newRow("39 is no match inside &#39;") << u"it's"_s << u"39"_s << u"it&#39;s"_s;
        // The letter b occurs twice, once in each tag. Both are marked, while the brackets around
        // them become entities and so have no effect as markup.
        QTest::newRow("markup is shown, not run")
            << u"<b>x</b>"_s << u"b"_s
            << u"&lt;"_s + highlighted(u"b"_s) + u"&gt;x&lt;/"_s + highlighted(u"b"_s) + u"&gt;"_s;
        QTest::newRow("query trimmed") << u"say hi"_s << u"  hi "_s << u"say "_s + highlighted(u"hi"_s);
        // A query that is blank after trimming marks nothing, but the text is still escaped.
        QTest::newRow("blank query") << u"\"q\""_s << u"  "_s << u"&quot;q&quot;"_s;
    }
    void highlighting() {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QString, html);
        QCOMPARE(items::highlight_preview(text, query), html);
    }

    void clipboardTextOfFiles_data() {
        QTest::addColumn<Record>("item");
        QTest::addColumn<QStringList>("restored");
        QTest::addColumn<QString>("text");
        // The names come from the stored text, not from the restored list: the list has one path,
        // yet both names appear.
        QTest::newRow("snapshot: the names") << file_item(u"/a/x.txt\n/a/y"_s, "PK") << QStringList{u"/t/x.txt"_s}
                                             << u"x.txt\ny"_s;
        // Without stored text the names are taken from the restored paths. The root has no last
        // part and stays "/".
        QTest::newRow("snapshot without text: the restored names")
            << file_item(QString(), "PK") << QStringList{u"/t/x.txt"_s, u"/"_s} << u"x.txt\n/"_s;
        // An item without a snapshot gives full paths, not names, since the files are still where
        // the text says.
        QTest::newRow("paths only: the stored text") << file_item(u"/a/x.txt"_s) << QStringList{u"/a/x.txt"_s}
                                                     << u"/a/x.txt"_s;
        QTest::newRow("nothing stored: the restored paths")
            << file_item(QString()) << QStringList{u"/t/x.txt"_s, u"/t/y"_s} << u"/t/x.txt\n/t/y"_s;
    }
    void clipboardTextOfFiles() {
        QFETCH(Record, item);
        QFETCH(QStringList, restored);
        QFETCH(QString, text);
        QCOMPARE(items::file_clipboard_text(item, restored), text);
    }

    void titlesAndLabels() {
        Record titled = text_item(u"body"_s);
        titled.insert(record::DISPLAY_TITLE, u"  Mine  "_s);
        // A title set by the user goes before the content and is trimmed.
        QCOMPARE(items::favorite_display_title(titled), u"Mine"_s);
        QCOMPARE(items::favorite_display_title(file_item(u"/d/a.txt\n/d/b.txt"_s, "PK")), u"a.txt, b.txt"_s);
        // Blank text can't serve as a title, so the label of the type is used. Text that isn't
        // blank, as in the next check, is returned with its spaces.
        QCOMPARE(items::favorite_display_title(text_item(u" "_s, u"image"_s)), u"Image"_s);
        QCOMPARE(items::favorite_display_title(text_item(u" kept "_s)), u" kept "_s);

        QCOMPARE(items::category_label(u"Passwords"_s), u"Passwords"_s);
        QCOMPARE(items::category_label(u"passwords"_s), u"passwords"_s);
        i18n::init(paths::locale_dir(), u"de"_s);
        // A built-in category is stored under its English name and translated for display. "Hobby"
        // isn't one of them and comes back as it was typed.
        QCOMPARE(items::category_label(u"Work"_s), u"Arbeit"_s);
        QCOMPARE(items::category_label(u"Hobby"_s), u"Hobby"_s);
        i18n::init(paths::locale_dir(), u"en"_s);

        // Icons and blanks are removed from the front until the first real character, even several
        // in a row; the same icon at the end stays. The pencil is followed by an invisible
        // variation selector, which has to go with it.
        QCOMPARE(items::plain_action_label(u"📋 ✏️ Copy 📋"_s), u"Copy 📋"_s);
        QCOMPARE(items::plain_action_label(u"🗑Delete"_s), u"Delete"_s);
        // QStringList compares element by element, so the order of the categories is checked as
        // well as the names.
        QCOMPARE(items::DEFAULT_FAVORITE_CATEGORIES,
                 (QStringList{u"Work"_s, u"Personal"_s, u"Passwords"_s, u"General"_s}));
    }
};

}  // namespace test_item_texts

// The class is declared in a .cpp file, so the moc output is included below. QtTest finds the
// slots through the meta-object defined there.
QUARLO_TEST_GUILESS_MAIN(test_item_texts::TestItemTexts)
#include "test_item_texts.moc"
