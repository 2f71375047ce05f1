/*
 * Checks what ends up on a fake clipboard when a stored item is handed to the writer. Each test
 * builds a record, passes it to apply_item_to_clipboard and reads the result back from the same
 * FakeClipboard, as formats or as a count of writes. Text, link, image and file items are covered,
 * file items both with their originals in place and with the originals deleted, where the files
 * must come from the snapshot bytes in the record. Items that cannot be used must return false and
 * leave the clipboard unwritten.
 */
#include "core/capture/file_snapshot.h"
#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clipboard.h"
#include "support/test_environment.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QScopeGuard>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>
#include "support/test_suite.h"

namespace test_payload_writer {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// An omitted blob stays an invalid QVariant, so the record still has the key but holds no snapshot
// or image bytes.
Record item(const QString& type, const QVariant& text, const QVariant& blob = {}) {
    return {{record::CONTENT_TYPE, type}, {record::CONTENT_TEXT, text}, {record::CONTENT_BLOB, blob}};
}

// The 6 by 4 size is what the bitmap check in the image test compares with, so the two must change
// together.
QByteArray png(QColor color) {
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Takes both the CRLF lines of a uri-list and plain LF lines: the split leaves a trailing CR that
// trimmed() removes, and the blank piece after the last line break is skipped. Percent-encoded
// characters are decoded, so results compare directly with paths on disk.
QStringList localPaths(const QByteArray& uriList) {
    QStringList out;
    for (const QByteArray& line : uriList.split('\n')) {
        if (!line.trimmed().isEmpty())
            out.append(QUrl::fromEncoded(line.trimmed()).toLocalFile());
    }
    return out;
}

}  // namespace

class TestPayloadWriter : public QObject {
    Q_OBJECT

private:
    // The writer is built from the three objects before it, so it is declared last: members are
    // destroyed in reverse order, and it goes first.
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<FakeAppPaths> paths_;
    std::unique_ptr<FakeClipboard> clipboard_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<PayloadWriter> writer_;

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so the write count and the
    // clipboard content start fresh each time.
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        paths_ = std::make_unique<FakeAppPaths>(env_->path(QStringLiteral("paths")));
        clipboard_ = std::make_unique<FakeClipboard>();
        guard_ = std::make_unique<SelfCopyGuard>();
        writer_ = std::make_unique<PayloadWriter>(*clipboard_, *guard_, *paths_);
    }

    void textWithStoredFormatsIsWrittenWholeAndGuarded() {
        // "HTML" and "text/html" both name the same clipboard format; the value expected below is
        // that of the later entry, <i>b</i>. The "png" entry must not appear under its bare name.
        const QList<Record> formats = {
            {{record::FORMAT_NAME, QStringLiteral("HTML")}, {record::TEXT_VALUE, QStringLiteral("<b>a</b>")}},
            {{record::FORMAT_NAME, QStringLiteral("rtf")}, {record::DATA_BLOB, QByteArray("{\\rtf1 a}")}},
            {{record::FORMAT_NAME, QStringLiteral("text/html")}, {record::TEXT_VALUE, QStringLiteral("<i>b</i>")}},
            {{record::FORMAT_NAME, QStringLiteral("png")}, {record::DATA_BLOB, QByteArray("x")}},
        };
        QVERIFY(writer_->apply_item_to_clipboard(item(QStringLiteral("text"), QStringLiteral("a\nb")), formats));
        const FakeClipboard::Content content = clipboard_->content();
        QCOMPARE(content.value(QStringLiteral("text/plain")), QByteArray("a\nb"));
        QCOMPARE(content.value(QStringLiteral("text/html")), QByteArray("<i>b</i>"));
        QCOMPARE(content.value(QStringLiteral("text/rtf")), QByteArray("{\\rtf1 a}"));
        QVERIFY(!content.contains(QStringLiteral("png")));
        const QString hash = QString::fromLatin1(QCryptographicHash::hash("a\nb", QCryptographicHash::Sha256).toHex());
        // The guard is the one given to the writer, so this passes only if the write was noted
        // there: it is asked about the clipboard's current sequence number, the hash of the plain
        // text and the text itself.
        QVERIFY(guard_->should_suppress_clipboard(clipboard_->sequence_number(), hash, QByteArray("a\nb")));
    }

    void withoutFormatsOnlyTextIsWritten() {
        QVERIFY(writer_->apply_item_to_clipboard(item(QStringLiteral("link"), QStringLiteral("https://a.example"))));
        QCOMPARE(clipboard_->content().keys(), QStringList{QStringLiteral("text/plain")});
    }

    void imageIsWrittenAsImagePngAndBitmap() {
        QVERIFY(writer_->apply_item_to_clipboard(item(QStringLiteral("image"), {}, png(Qt::blue))));
        const FakeClipboard::Content content = clipboard_->content();
        // PNG is lossless and the image has one colour, so any pixel can be compared exactly.
        QCOMPARE(QImage::fromData(content.value(QStringLiteral("image/png"))).pixelColor(1, 1), QColor(Qt::blue));
        QCOMPARE(QImage::fromData(content.value(QStringLiteral("image/bmp")), "BMP").size(), QSize(6, 4));
        QVERIFY(clipboard_->has_image());
    }

    // The two text rows differ in kind: one holds a null string, the other no value at all.
    void unusableItemsWriteNothing_data() {
        QTest::addColumn<Record>("record");
        QTest::newRow("undecodable image") << item(QStringLiteral("image"), {}, QByteArray("not an image"));
        QTest::newRow("empty text") << item(QStringLiteral("text"), QString());
        QTest::newRow("null link") << item(QStringLiteral("link"), QVariant());
        QTest::newRow("files gone, no snapshot") << item(QStringLiteral("filepath"), QStringLiteral("/nonexistent/a.txt"));
    }
    void unusableItemsWriteNothing() {
        QFETCH(Record, record);
        QVERIFY(!writer_->apply_item_to_clipboard(record));
        QCOMPARE(clipboard_->writes(), 0);
    }

    void existingFilesAreWrittenWithoutExtraction() {
        const QString a = env_->path(QStringLiteral("files/a.txt"));
        const QString b = env_->path(QStringLiteral("files/dir"));
        test::writeFile(a, "a");
        QDir().mkpath(b);
        const QString target = env_->path(QStringLiteral("restore"));
        // The blob is not a usable snapshot, so success here shows that files still on disk are
        // offered from where they are. The target folder must not even be created.
        QVERIFY(writer_->apply_item_to_clipboard(item(QStringLiteral("filepath"), QString(a + QLatin1Char('\n') + b),
                                                      QByteArray("snapshot never read")), {}, QStringLiteral("stack"), target));
        const FakeClipboard::Content content = clipboard_->content();
        QCOMPARE(localPaths(content.value(QStringLiteral("text/uri-list"))), (QStringList{a, b}));
        QVERIFY(!QFileInfo::exists(target));
        // Thunar, Nautilus, Nemo and Caja paste this alone; always a copy, never a cut.
        QCOMPARE(content.value(QStringLiteral("x-special/gnome-copied-files")),
                 "copy\n" + QUrl::fromLocalFile(a).toEncoded() + '\n' + QUrl::fromLocalFile(b).toEncoded());
        QCOMPARE(content.value(QStringLiteral("text/plain")), QString(a + u'\n' + b).toUtf8());
    }

    // Copied as files, the originals deleted, copied back six times: the files come back with
    // their own names, contents, times and permission bits under the umask, from one restored
    // folder under the private cache root, private to the user; offered to file managers of
    // both families.
    void missingFilesAreRestoredFromTheSnapshotOnce() {
        const mode_t before = ::umask(022);
        // The umask belongs to the whole process, and a failing QVERIFY or QCOMPARE returns early;
        // the guard puts the old value back on every way out.
        const auto restore_umask = qScopeGuard([before] { ::umask(before); });
        // Order matters: the checks below take the first and last entries, and deploy.sh must stay
        // last. report.txt and sub/Report.txt differ only in case once reduced to their file
        // names, and "..." is an ordinary name despite its dots.
        const QStringList names = {u".env"_s, u"meeting 10:30.txt"_s, u"Q&A?.md"_s, u"back\\slash.txt"_s,
                                   u"report.txt"_s, u"sub/Report.txt"_s, u"straße ファイル.txt"_s, u"..."_s,
                                   u"deploy.sh"_s};
        QStringList selection;
        for (const QString& name : names) {
            const QString path = env_->path(u"files/"_s + name);
            // Each file contains its own listed name, so two files swapped or merged on restore
            // would show up as wrong content.
            test::writeFile(path, name.toUtf8());
            selection.append(path);
        }
        const QString script = env_->path(u"files/deploy.sh"_s);
        QVERIFY(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther));
        // The time is set after the content is written, since writing would change it again. The
        // 250 ms make a restore that keeps whole seconds only fail.
        const QDateTime dated(QDate(2020, 6, 1), QTime(8, 30, 15, 250), Qt::UTC);
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(dated, QFileDevice::FileModificationTime));
        }
        const FileSnapshot snapshot = create_file_snapshot(selection, 1 << 20);
        QVERIFY(snapshot.captured);
        // With the originals gone, the snapshot bytes are the only source left, although the
        // record's text still lists the old paths.
        QVERIFY(QDir(env_->path(u"files"_s)).removeRecursively());

        const Record copied = item(u"filepath"_s, selection.join(u'\n'), snapshot.bytes);
        for (int copy = 0; copy < 6; ++copy) {
            QVERIFY(writer_->apply_item_to_clipboard(copied));
            const QStringList written = localPaths(clipboard_->content().value(u"text/uri-list"_s));
            const QList<QByteArray> gnome = clipboard_->content().value(u"x-special/gnome-copied-files"_s).split('\n');
            QCOMPARE(gnome.first(), QByteArray("copy"));
            // After the "copy" line, this format must name the same files in the same order as the
            // uri-list.
            QCOMPARE(localPaths(gnome.mid(1).join('\n')), written);
            QCOMPARE(written.size(), names.size());
            for (qsizetype i = 0; i < names.size(); ++i) {
                QCOMPARE(QFileInfo(written[i]).fileName(), QFileInfo(names[i]).fileName());
                QCOMPARE(test::readFile(written[i]), names[i].toUtf8());
            }
            const QFileInfo restored_script(written.last());
            QVERIFY(restored_script.isExecutable());
            // The User flags describe what the user running the test may do, so they are masked
            // out; what remains is 0755, which a umask of 022 leaves whole.
            QCOMPARE(restored_script.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                         QFileDevice::ExeOther);
            QCOMPARE(QFileInfo(written.first()).absolutePath(), QFileInfo(written.last()).absolutePath());
            // The folder must be 0700, stricter than the 0755 that the umask alone would give.
            QCOMPARE(QFile::permissions(QFileInfo(written.first()).absolutePath()) &
                         ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QCOMPARE(restored_script.lastModified().toUTC(), dated);
        }
        const QStringList folders =
            QDir(paths_->private_cache_root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Six copies, one folder: later copies must reuse the first restore. No prefix was passed,
        // so the name also shows the default one.
        QCOMPARE(folders.size(), 1);
        QVERIFY(folders.first().startsWith(u"quarlo-stack-"_s));
    }

    void damagedSnapshotFailsWithAWarning() {
        // Has to be set before the call. Qt Test also fails the test if the expected message never
        // comes, so this line checks that the warning is given.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Clipboard payload apply failed: ")));
        QVERIFY(!writer_->apply_item_to_clipboard(item(QStringLiteral("filepath"), QStringLiteral("/gone/x"), QByteArray("PK\x03\x04 junk"))));
        QCOMPARE(clipboard_->writes(), 0);
    }
};

}  // namespace test_payload_writer

QUARLO_TEST_GUILESS_MAIN(test_payload_writer::TestPayloadWriter)
#include "test_payload_writer.moc"
