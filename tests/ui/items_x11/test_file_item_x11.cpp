// A file item copied to the real X11 clipboard pastes as real files in another program
// (xclip reads "text/uri-list", and "x-special/gnome-copied-files" as Thunar does): the
// original names and contents, also after the originals were deleted, restored from the
// snapshot into a private folder under the cache home.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QUrl>
#include <QtTest>

#include "core/capture/file_snapshot.h"
#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "platform/app_paths.h"
#include "platform/clipboard_access.h"
#include "support/test_environment.h"
#include "ui/items/file_item_transfer.h"
#include "ui/items/item_clipboard.h"
#include "support/test_suite.h"

namespace test_file_item_x11 {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the clipboard as another program, while this one keeps serving it.
QByteArray xclip_out(const QString& target) {
    QProcess p;
    p.start(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s, target});
    if (!p.waitForStarted())
        return "xclip did not start";
    QElapsedTimer waited;
    waited.start();
    // The X server passes xclip's request on to the program that owns the clipboard, which is this
    // one, so the answer is given only while events are processed here. A blocking wait such as
    // waitForFinished() would leave both sides waiting. After 10 seconds the loop gives up and
    // whatever has arrived by then is returned.
    while (p.state() != QProcess::NotRunning && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return p.readAllStandardOutput();
}

QStringList pasted_paths(const QByteArray& uri_list) {
    QStringList paths;
    for (const QByteArray& line : uri_list.split('\n')) {
        // Lines of a uri-list end in CRLF, so splitting at the line feed leaves a carriage return
        // that trimming removes. Lines starting with # are comments in that format. Decoding turns
        // "%20" back into a space and "%C3%BC" into "ü".
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('#'))
            paths.append(QUrl::fromEncoded(trimmed).toLocalFile());
    }
    return paths;
}

}  // namespace

class TestFileItemX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // On another platform plugin the clipboard would stay inside this process and xclip could not
    // read it.
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), u"xcb"_s); }

    void fileItemPastesAsRealFiles() {
        test::TestEnvironment env;
        const QString report = env.path(u"orig/Quarterly report ü.txt"_s);
        const QString photos = env.path(u"orig/photos"_s);
        test::writeFile(report, "figures");
        test::writeFile(photos + u"/one.txt"_s, "first");
        // Taken before the loop because the second round deletes the originals; the record then
        // carries both their paths, joined by a line feed, and the snapshot's bytes.
        const FileSnapshot snapshot = create_file_snapshot({report, photos}, 1 << 20);
        QVERIFY(snapshot.captured);
        const Record item{{record::CONTENT_TYPE, u"filepath"_s},
                          {record::CONTENT_TEXT, QString(report + u'\n' + photos)},
                          {record::CONTENT_BLOB, snapshot.bytes}};

        const std::unique_ptr<ClipboardAccess> clipboard = create_clipboard_access();
        PayloadWriter writer(*clipboard, self_copy_guard(), app_paths());
        ItemClipboard item_clipboard(writer);
        FileItemTransfer transfer(item_clipboard);
        const QString cache_root = app_paths().private_cache_root();
        // The last check expects this root to be empty, which can only be relied on in a folder
        // belonging to the test.
        QVERIFY(cache_root.startsWith(env.path(u"home/.cache"_s)));

        for (const bool originals_deleted : {false, true}) {
            if (originals_deleted)
                QVERIFY(QDir(env.path(u"orig"_s)).removeRecursively());
            QVERIFY(transfer.copy_file_item_to_clipboard(item));
            // TARGETS is the X11 request for the list of formats on offer, which xclip prints one
            // to a line.
            const QList<QByteArray> targets = xclip_out(u"TARGETS"_s).split('\n');
            QVERIFY(targets.contains("text/uri-list"));
            QVERIFY(targets.contains("x-special/gnome-copied-files"));
            const QStringList pasted = pasted_paths(xclip_out(u"text/uri-list"_s));
            // A failed comparison leaves the test function, so the indexes 0 and 1 below stay in
            // range.
            QCOMPARE(pasted.size(), 2);
            QCOMPARE(xclip_out(u"x-special/gnome-copied-files"_s),
                     "copy\n" + QUrl::fromLocalFile(pasted[0]).toEncoded() + '\n' + QUrl::fromLocalFile(pasted[1]).toEncoded());
            QCOMPARE(QFileInfo(pasted[0]).fileName(), u"Quarterly report ü.txt"_s);
            QCOMPARE(test::readFile(pasted[0]), QByteArray("figures"));
            QCOMPARE(QFileInfo(pasted[1]).fileName(), u"photos"_s);
            QCOMPARE(test::readFile(pasted[1] + u"/one.txt"_s), QByteArray("first"));
            QVERIFY(pasted[0].startsWith(cache_root + u"/quarlo_clipboard_files_"_s));
            // The plain text on offer is the bare names, one to a line, not the paths held in the
            // record.
            QCOMPARE(QString::fromUtf8(xclip_out(u"UTF8_STRING"_s)), u"Quarterly report ü.txt\nphotos"_s);
        }
        // The second copy is offered from the folder of the first.
        QCOMPARE(transfer.file_drop_dirs().size(), 1);
        transfer.cleanup_file_drop_dirs();
        QVERIFY(QDir(cache_root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
};

}  // namespace test_file_item_x11

// The test class is declared in a .cpp file, so the moc output included below is what defines its
// Q_OBJECT members.
QUARLO_TEST_MAIN(test_file_item_x11::TestFileItemX11)
#include "test_file_item_x11.moc"
