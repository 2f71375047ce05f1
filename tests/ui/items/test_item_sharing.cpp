// Sharing one item: which items can be shared, the menu entry, the preparation on the share
// pool (with its temporary copies), and every outcome as the user sees it in the toast. This
// platform has no share sheet: the entry is disabled, a share shows the notice at once, and
// nothing is written to the private temporary root.

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QtTest>

#include "core/capture/file_snapshot.h"
#include "core/share/windows_share_service.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_share_sheet.h"
#include "platform/share_sheet.h"
#include "support/test_environment.h"
#include "toast_recorder.h"
#include "ui/items/item_sharing.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_item_sharing {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a record with content type, text and blob only. There is no display title, so a test that
// needs one inserts it afterwards, as the link case in preparedCopiesReachTheSheet does. File
// items carry their paths in the text and their snapshot in the blob.
Record item(const QString& type, const QString& text, const QByteArray& blob = {}) {
    return {{record::CONTENT_TYPE, type}, {record::CONTENT_TEXT, text}, {record::CONTENT_BLOB, blob}};
}

// Encodes a real 4 x 4 image in memory, so the share can decode it; preparedCopiesReachTheSheet
// reads the same 4 x 4 size back from the temporary copy.
QByteArray png() {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::cyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Expected messages go through the same translation lookup as the interface, so rewording the
// catalogue does not break these tests. It relies on initTestCase having loaded the locale.
QString text_of(const char* key) {
    return i18n::get(QString::fromLatin1(key));
}

}  // namespace

// Each test builds its own ItemSharing over a WindowsShareService, which in turn wraps either a
// FakeShareSheet that records what it is given or the platform's real backend. Outcomes are then
// read from three places: the toasts, the sheet and the private temporary root.
class TestItemSharing : public QObject {
    Q_OBJECT

private:
    // Declared before paths_, whose directory lies inside this environment, so on destruction
    // paths_ goes first.
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<FakeAppPaths> paths_;

    // Hidden entries are listed too, so a leftover with a hidden name still counts, while "." and
    // ".." are dropped so that an untouched root gives an empty list.
    QStringList temp_root_entries() const {
        return QDir(paths_->private_temp_root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Shares the item from a toast-owning window and waits for the outcome.
    QList<test::ToastRecorder::Shown> share(ItemSharing& sharing, const Record& record) {
        test::ToastRecorder window;
        window.show();
        sharing.share_item(&window, record);
        // Waiting runs the event loop, which lets the pool's result come back to this thread.
        // After 5 seconds a made-up toast is returned instead: it fails the tests that expect no
        // toast as well as those that compare the message.
        if (!QTest::qWaitFor([&] { return sharing.shares_in_progress() == 0; }, 5000))
            return {{u"the share never finished"_s, 0}};
        return window.shown;
    }

    // A file item whose single file is gone from disk and survives in its snapshot.
    Record snapshot_only(const QStringList& names) {
        // Each file contains its own name as bytes, so "report.pdf" holds the text report.pdf and
        // a test can recognise the restored content. With several names the record lists several
        // paths.
        QStringList paths;
        for (const QString& name : names) {
            paths.append(env_->path(u"files/"_s + name));
            test::writeFile(paths.last(), name.toUtf8());
        }
        // The snapshot has to be taken while the files are still on disk; the removal that follows
        // leaves the blob as the only source of their content.
        const FileSnapshot snapshot = create_file_snapshot(paths, 1 << 20);
        QDir(env_->path(u"files"_s)).removeRecursively();
        return item(u"filepath"_s, paths.join(u'\n'), snapshot.bytes);
    }

    // Records are made by name inside the test body, not in the _data functions, because Qt Test
    // runs a _data function before init() has prepared the environment for its rows. A case that
    // writes files needs that environment.
    Record make_case(const QString& name) {
        if (name == u"text"_s)
            return item(u"text"_s, u"hello"_s);
        // Text made only of whitespace: the field is not empty, yet the item counts as having
        // nothing to share.
        if (name == u"blank text"_s)
            return item(u"text"_s, u" \n"_s);
        if (name == u"link"_s)
            return item(u"link"_s, u"https://example.org"_s);
        if (name == u"image"_s)
            return item(u"image"_s, QString(), png());
        if (name == u"one file snapshot"_s)
            return snapshot_only({u"a.txt"_s});
        if (name == u"two files snapshot"_s)
            return snapshot_only({u"a.txt"_s, u"b.txt"_s});
        // The snapshot comes from one path, as in the one-file case, but that path is a folder, so
        // a single entry alone does not make an item shareable.
        if (name == u"folder snapshot"_s) {
            const QString dir = env_->path(u"tree/dir"_s);
            test::writeFile(dir + u"/inner.txt"_s, "i");
            const Record record = item(u"filepath"_s, dir, create_file_snapshot({dir}, 1 << 20).bytes);
            QDir(env_->path(u"tree"_s)).removeRecursively();
            return record;
        }
        // No snapshot here: the item is shareable only because its path names an existing file.
        if (name == u"one file"_s) {
            test::writeFile(env_->path(u"own.txt"_s), "x");
            return item(u"filepath"_s, env_->path(u"own.txt"_s));
        }
        if (name == u"one folder"_s)
            return item(u"filepath"_s, env_->root());
        // Reached by "missing file" and by any name without a branch above, so a new row needs its
        // own branch or it silently tests a missing path.
        return item(u"filepath"_s, env_->path(u"nope.txt"_s));
    }

private Q_SLOTS:
    // English is fixed because whatCanBeShared compares the menu entry with the literal "Share".
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    // Runs before every data row, so files and temporary copies from one row cannot affect the
    // next.
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        paths_ = std::make_unique<FakeAppPaths>(env_->path(u"paths"_s));
    }

    void whatCanBeShared_data() {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<bool>("shareable");
        QTest::newRow("text") << u"text"_s << true;
        QTest::newRow("blank text") << u"blank text"_s << false;
        QTest::newRow("link") << u"link"_s << true;
        QTest::newRow("image") << u"image"_s << true;
        QTest::newRow("snapshot of one file, paths gone") << u"one file snapshot"_s << true;
        QTest::newRow("snapshot of two files") << u"two files snapshot"_s << false;
        QTest::newRow("snapshot of one folder") << u"folder snapshot"_s << false;
        QTest::newRow("one existing file") << u"one file"_s << true;
        QTest::newRow("one existing folder") << u"one folder"_s << false;
        QTest::newRow("a missing file") << u"missing file"_s << false;
    }
    void whatCanBeShared() {
        QFETCH(QString, case_name);
        QFETCH(bool, shareable);
        const Record record = make_case(case_name);
        // The static check and the menu entry below are held to the same expectation, so the two
        // cannot drift apart.
        QCOMPARE(ItemSharing::can_share_item(record), shareable);

        // The fake sheet keeps the platform's missing share sheet out of the result: whether the
        // entry is enabled depends on the item alone.
        FakeShareSheet sheet;
        WindowsShareService service(sheet);
        ItemSharing sharing(service, *paths_);
        QMenu menu;
        QWidget owner;
        QAction* action = sharing.add_share_action(&menu, &owner, record);
        // Exactly one entry is added to the menu, and it is the action returned to the caller.
        QCOMPARE(menu.actions(), QList<QAction*>{action});
        QCOMPARE(action->text(), u"Share"_s);
        QCOMPARE(action->isEnabled(), shareable);
        if (!shareable) {
            const QString why = text_of("item_card.messages.share_single_file_only");
            QCOMPARE(action->toolTip(), why);
            QCOMPARE(action->statusTip(), why);
            QCOMPARE(action->whatsThis(), why);
        }
    }

    // Without a share sheet the entry is disabled for every item and says why.
    void withoutAShareSheetTheEntryIsDisabled_data() {
        QTest::addColumn<QString>("case_name");
        QTest::newRow("text") << u"text"_s;
        QTest::newRow("image") << u"image"_s;
        QTest::newRow("snapshot of one file, paths gone") << u"one file snapshot"_s;
        // This item could not be shared even with a sheet, yet the same install message is
        // expected, so the missing sheet takes precedence over the single-file reason.
        QTest::newRow("snapshot of two files") << u"two files snapshot"_s;
    }
    void withoutAShareSheetTheEntryIsDisabled() {
        QFETCH(QString, case_name);
        WindowsShareService service(share_sheet());
        QVERIFY(!service.available());
        ItemSharing sharing(service, *paths_);
        QMenu menu;
        QWidget owner;
        QAction* action = sharing.add_share_action(&menu, &owner, make_case(case_name));
        QVERIFY(!action->isEnabled());
        const QString why = text_of("item_card.messages.share_requires_install");
        QCOMPARE(action->toolTip(), why);
        QCOMPARE(action->statusTip(), why);
        // QMenu does not show its actions' tooltips by default, so without this setting the reason
        // would be set but never appear on hover.
        QVERIFY(menu.toolTipsVisible());
    }

    // The Linux share sheet: the platform's own backend says the process may not share; the
    // notice shows at once, and no copy of the item is ever made.
    void onThisSystemSharingEndsInTheInstallNotice_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("image") << u"image"_s;
        QTest::newRow("file from its snapshot") << u"file"_s;
        QTest::newRow("text") << u"text"_s;
    }
    void onThisSystemSharingEndsInTheInstallNotice() {
        QFETCH(QString, kind);
        const Record record = kind == u"image"_s  ? item(u"image"_s, QString(), png())
                              : kind == u"file"_s ? snapshot_only({u"report.pdf"_s})
                                                  : item(u"text"_s, u"some words"_s);
        WindowsShareService service(share_sheet());
        ItemSharing sharing(service, *paths_);
        test::ToastRecorder window;
        // Called directly instead of through share(), so no event loop runs before the checks: the
        // toast must already be there when share_item returns.
        sharing.share_item(&window, record);
        QCOMPARE(sharing.shares_in_progress(), 0);
        const auto shown = window.shown;
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().message, text_of("item_card.messages.share_requires_install"));
        QCOMPARE(shown.first().duration_ms, 2600);
        // Image and snapshot items need a temporary copy when a sheet exists, so an empty root
        // shows that availability is decided before any preparation.
        QCOMPARE(temp_root_entries(), QStringList{});
    }

    void preparedCopiesReachTheSheet() {
        FakeShareSheet sheet;
        WindowsShareService service(sheet);
        ItemSharing sharing(service, *paths_);

        // A successful share shows no toast, hence the empty list here and in the shares below.
        QVERIFY(share(sharing, item(u"image"_s, QString(), png())).isEmpty());
        QCOMPARE(sheet.shown().size(), 1);
        const WindowsSharePayload image = sheet.shown().last().payload.payload;
        QCOMPARE(image.kind, u"image"_s);
        QCOMPARE(image.title, u"Quarlo Clipboard Image.png"_s);
        // The copy sits in a folder of its own directly under the private root, in the form
        // root/quarlo_clipboard_share_.../file. The root is compared in canonical form because the
        // temporary directory may be reached through a symbolic link.
        const QString folder = QFileInfo(image.file_path).absolutePath();
        QVERIFY(QFileInfo(folder).fileName().startsWith(u"quarlo_clipboard_share_"_s));
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(paths_->private_temp_root()).canonicalFilePath());
        // The share has already finished here and the copy is still readable, so a completed share
        // must not delete the file it handed to the sheet.
        QCOMPARE(QImage(image.file_path).size(), QSize(4, 4));

        QVERIFY(share(sharing, snapshot_only({u"report.pdf"_s})).isEmpty());
        const WindowsSharePayload file = sheet.shown().last().payload.payload;
        QCOMPARE(file.kind, u"file"_s);
        QCOMPARE(file.title, u"report.pdf"_s);
        QCOMPARE(test::readFile(file.file_path), QByteArray("report.pdf"));

        Record link = item(u"link"_s, u"see https://example.org/a and more"_s);
        link.insert(record::DISPLAY_TITLE, u"Saved link"_s);
        QVERIFY(share(sharing, link).isEmpty());
        const WindowsSharePayload shared_link = sheet.shown().last().payload.payload;
        QCOMPARE(shared_link.kind, u"link"_s);
        QCOMPARE(shared_link.title, u"Saved link"_s);
        QCOMPARE(shared_link.web_link, u"https://example.org/a"_s);
        QCOMPARE(shared_link.text, u"see https://example.org/a and more"_s);

        // The user's own file is shared in place, without a copy.
        const QString own = env_->path(u"mine/notes.txt"_s);
        test::writeFile(own, "n");
        // Copies from the earlier shares may still be in the root, so the count is compared before
        // and after instead of expecting an empty root.
        const int entries = temp_root_entries().size();
        QVERIFY(share(sharing, item(u"filepath"_s, own)).isEmpty());
        QCOMPARE(sheet.shown().last().payload.payload.file_path, QFileInfo(own).canonicalFilePath());
        QCOMPARE(temp_root_entries().size(), entries);
    }

    void refusalsAndFailures_data() {
        QTest::addColumn<QString>("case_name");
        // Holds a translation key, which the test resolves when it runs.
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("duration");
        QTest::newRow("a link without URL") << u"link without url"_s
                                            << "item_card.messages.share_single_file_only" << 2200;
        QTest::newRow("a snapshot of two files") << u"two files"_s
                                                 << "item_card.messages.share_single_file_only" << 2200;
        QTest::newRow("an undecodable image") << u"bad image"_s
                                              << "item_card.messages.share_single_file_only" << 2200;
        QTest::newRow("the sheet refuses") << u"sheet refuses"_s << "item_card.messages.share_failed" << 2600;
        // The message is the same as when the sheet refuses, but it shows for 2200 ms instead of
        // 2600, so the duration tells a failed preparation from a refusal by the sheet.
        QTest::newRow("no private temporary root") << u"no root"_s << "item_card.messages.share_failed" << 2200;
    }
    void refusalsAndFailures() {
        QFETCH(QString, case_name);
        QFETCH(QString, message);
        QFETCH(int, duration);
        // Differs from the ordinary fake only in reporting an empty temporary root, which leaves
        // the preparation nowhere to write its copy.
        class NoTemp : public FakeAppPaths {
        public:
            using FakeAppPaths::FakeAppPaths;
            QString private_temp_root() const override { return {}; }
        } no_temp(env_->path(u"no-temp"_s));
        FakeShareSheet sheet;
        // Set for every row, but only "sheet refuses" expects the resulting toast; the other rows
        // must fail before the sheet's answer matters.
        sheet.set_show_result(ShareResult::failed(u"hresult_0x80004005"_s));
        WindowsShareService service(sheet);
        ItemSharing sharing(service, case_name == u"no root"_s ? static_cast<AppPaths&>(no_temp) : *paths_);
        // "sheet refuses" and "no root" both use the valid image, so their failure comes from the
        // surroundings and not from the item.
        Record record;
        if (case_name == u"link without url"_s)
            record = item(u"link"_s, u"not a link at all"_s);
        else if (case_name == u"two files"_s)
            record = snapshot_only({u"a.txt"_s, u"b.txt"_s});
        else if (case_name == u"bad image"_s)
            record = item(u"image"_s, QString(), "not an image");
        else
            record = item(u"image"_s, QString(), png());
        const auto shown = share(sharing, record);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().message, i18n::get(message));
        QCOMPARE(shown.first().duration_ms, duration);
        QCOMPARE(temp_root_entries(), QStringList{});
    }

    // A window that closes while its share is prepared takes nothing with it, and leaves
    // nothing behind; neither does a preparation that the program's end overtakes.
    void preparedCopiesNobodyTakesAreRemoved() {
        FakeShareSheet sheet;
        WindowsShareService service(sheet);
        ItemSharing sharing(service, *paths_);
        // Allocated on the heap so that it can be destroyed while its share is still running. No
        // events are processed between the call and the delete, so the window is gone before a
        // queued result could reach it.
        auto* window = new test::ToastRecorder;
        sharing.share_item(window, item(u"image"_s, QString(), png()));
        delete window;
        QTRY_COMPARE_WITH_TIMEOUT(sharing.shares_in_progress(), 0, 5000);
        QVERIFY(sheet.shown().isEmpty());
        QCOMPARE(temp_root_entries(), QStringList{});

        test::ToastRecorder owner;
        sharing.share_item(&owner, item(u"image"_s, QString(), png()));
        // The share has only just been started, and the root is checked as soon as this returns,
        // with no event loop in between: shutdown itself must leave no copy behind.
        sharing.shutdown();
        QCOMPARE(temp_root_entries(), QStringList{});
        // Runs the event loop briefly, so a result still queued from before the shutdown would be
        // delivered now and show up in the sheet.
        QTest::qWait(60);
        QVERIFY(sheet.shown().isEmpty());
        // Once stopped, a share is refused at once.
        sharing.share_item(&owner, item(u"text"_s, u"late"_s));
        // One toast in total: the refused text share reports its failure, while the image share
        // cut off by the shutdown added none.
        QCOMPARE(owner.shown.size(), 1);
        QCOMPARE(owner.shown.first().message, text_of("item_card.messages.share_failed"));
    }
};

}  // namespace test_item_sharing

QUARLO_TEST_MAIN(test_item_sharing::TestItemSharing)
#include "test_item_sharing.moc"
