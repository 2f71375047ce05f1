// The temporary PNG registry: which paths are the program's own, writing a new file,
// deletion now or later with retries, the exit attempt and the start-up sweep.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

#include <sys/stat.h>
#include <utime.h>

#include "platform/fake/fake_app_paths.h"
#include "support/test_environment.h"
#include "ui/items/temp_png_registry.h"
#include "support/test_suite.h"

namespace test_temp_png_registry {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// A platform without any private temporary root.
class NoPrivateRoot : public FakeAppPaths {
public:
    using FakeAppPaths::FakeAppPaths;
    // An empty root leaves nowhere to write and no folder a path could belong to, so a registry
    // built on this has to refuse both. newFilesArePrivateAndNamedOnce checks each refusal.
    QString private_temp_root() const override { return {}; }
};

// Sets the times relative to the `now` that the caller also hands to the sweep, so an age is exact
// to the second however long the test takes. utime follows links, so ageing a target leaves the
// link's own times alone. A failed QCOMPARE returns only from this helper; the test is marked as
// failed but its next line still runs.
void set_age(const QString& path, qint64 now, qint64 seconds) {
    struct utimbuf times {};
    times.actime = times.modtime = time_t(now - seconds);
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// Masks off the file type and keeps the nine permission bits. A path that cannot be read gives -1,
// which no real mode equals, so a missing file fails the comparison.
int mode_of(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

}  // namespace

class TestTempPngRegistry : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<FakeAppPaths> paths_;
    std::unique_ptr<TempPngRegistry> registry_;
    QString root_;

    // The three bytes written are no real picture. The tests still expect such files to be owned,
    // swept and deleted, so ownership rests on the path and name and not on the content.
    QString file(const QString& name) {
        const QString path = QDir(root_).filePath(name);
        test::writeFile(path, "png");
        return path;
    }

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        paths_ = std::make_unique<FakeAppPaths>(env_->path(u"paths"_s));
        registry_ = std::make_unique<TempPngRegistry>(*paths_);
        root_ = paths_->private_temp_root();
    }
    // The registry goes first because its destruction makes a last attempt at the pending files,
    // which needs their folder still in place. A test may have reset it already; a second reset
    // does nothing.
    void cleanup() {
        registry_.reset();
        paths_.reset();
        env_.reset();
    }

    // Two forms of name count as owned. A known prefix must match in lower case, may be followed
    // by as little as one character, and takes the suffix in either case. The list drag form needs
    // eight characters after "quarlo_clipboard_" and ignores case throughout: "a1_b2c3d" has
    // eight, "a1b2c3d" only seven. The capital OPEN name fails both, as its prefix is in the wrong
    // case and "OPEN_ab12cd34" is 13 characters long.
    void ownership_data() {
        QTest::addColumn<QString>("where");  // "root", "sub" or "outside"
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("owned");
        QTest::newRow("opened image") << u"root"_s << u"quarlo_clipboard_open_ab12cd34.png"_s << true;
        QTest::newRow("drag prefix") << u"root"_s << u"quarlo_clipboard_drag_x.png"_s << true;
        QTest::newRow("favorite prefix") << u"root"_s << u"quarlo_clipboard_favorite_y.PNG"_s << true;
        QTest::newRow("list drag") << u"root"_s << u"quarlo_clipboard_a1_b2c3d.png"_s << true;
        QTest::newRow("list drag in capitals") << u"root"_s << u"QUARLO_CLIPBOARD_A1_B2C3D.PNG"_s << true;
        QTest::newRow("prefix in capitals") << u"root"_s << u"QUARLO_CLIPBOARD_OPEN_ab12cd34.png"_s << false;
        QTest::newRow("list drag of 7 characters") << u"root"_s << u"quarlo_clipboard_a1b2c3d.png"_s << false;
        QTest::newRow("other suffix") << u"root"_s << u"quarlo_clipboard_open_ab12cd34.jpg"_s << false;
        QTest::newRow("someone else's") << u"root"_s << u"holiday.png"_s << false;
        QTest::newRow("in a sub-folder") << u"sub"_s << u"quarlo_clipboard_open_ab12cd34.png"_s << false;
        QTest::newRow("outside the root") << u"outside"_s << u"quarlo_clipboard_open_ab12cd34.png"_s << false;
    }
    void ownership() {
        QFETCH(QString, where);
        QFETCH(QString, name);
        QFETCH(bool, owned);
        // The same owned-looking name is tried directly in the root, one level below it and
        // outside it; only a direct child of the root may be owned.
        const QString folder = where == u"root"_s  ? root_
                               : where == u"sub"_s ? QDir(root_).filePath(u"sub"_s)
                                                   : env_->path(u"elsewhere"_s);
        const QString path = QDir(folder).filePath(name);
        test::writeFile(path, "png");
        QCOMPARE(registry_->owned_temp_png_path(path).has_value(), owned);
        // Not owned: never deleted.
        QCOMPARE(registry_->unlink_temp_now_or_retry(path), owned);
        QCOMPARE(QFileInfo::exists(path), !owned);
    }

    void ownedFormIsTheAbsoluteUnresolvedPath() {
        const QString path = file(u"quarlo_clipboard_open_k.png"_s);
        // A bare file name is resolved against the working directory, so this makes the relative
        // name point at the file just written.
        QVERIFY(QDir::setCurrent(root_));
        QCOMPARE(registry_->owned_temp_png_path(u"quarlo_clipboard_open_k.png"_s), path);
        // A link to the root reaches the same folder, and keeps its own spelling.
        const QString link = env_->path(u"link-to-root"_s);
        QVERIFY(QFile::link(root_, link));
        QCOMPARE(registry_->owned_temp_png_path(link + u"/quarlo_clipboard_open_k.png"_s),
                 link + u"/quarlo_clipboard_open_k.png"_s);
        QVERIFY(!registry_->owned_temp_png_path(QString()));
        // The working directory belongs to the whole process, so it is moved out of the registry's
        // root before the next test runs.
        QVERIFY(QDir::setCurrent(env_->root()));
    }

    void newFilesArePrivateAndNamedOnce() {
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const std::optional<QString> first = registry_->write_temp_png(TempPngRegistry::OPEN_PREFIX, image);
        // The same image and prefix a second time must give another name, or the second write
        // would replace a file that is still in use.
        const std::optional<QString> second = registry_->write_temp_png(TempPngRegistry::OPEN_PREFIX, image);
        QVERIFY(first && second);
        QVERIFY(*first != *second);
        QVERIFY(QRegularExpression(u"^quarlo_clipboard_open_[a-z0-9_]{8}\\.png$"_s)
                    .match(QFileInfo(*first).fileName()).hasMatch());
        QCOMPARE(QFileInfo(*first).absolutePath(), root_);
        // Clipboard pictures may be personal: only the user may read or write the file.
        QCOMPARE(mode_of(*first), 0600);
        QCOMPARE(QImage(*first).size(), QSize(3, 2));
        QVERIFY(registry_->owned_temp_png_path(*first));

        NoPrivateRoot nowhere(env_->path(u"nowhere"_s));
        TempPngRegistry without(nowhere);
        QVERIFY(!without.write_temp_png(TempPngRegistry::OPEN_PREFIX, image));
        QVERIFY(!without.owned_temp_png_path(*first));
    }

    void handingOverTwiceKeepsOnePendingEntry() {
        const QString path = file(u"quarlo_clipboard_open_twice.png"_s);
        registry_->schedule_temp_unlink(path);
        registry_->schedule_temp_unlink(path);
        QCOMPARE(registry_->pending(), QStringList{path});
        QVERIFY(QFileInfo::exists(path));  // five minutes to go
        // A path that is not owned is ignored without a word, so the pending list must not change.
        registry_->schedule_temp_unlink(env_->path(u"elsewhere.png"_s));
        QCOMPARE(registry_->pending(), QStringList{path});
        // Takes the pending files at once, without waiting for the delay to run out.
        registry_->cleanup_pending_temp_unlinks();
        QVERIFY(registry_->pending().isEmpty());
        QVERIFY(!QFileInfo::exists(path));
    }

    void aFileThatCannotGoIsRetriedAndTheExitAttemptTakesIt() {
        // A folder under a file's name cannot be unlinked, whoever runs the test: it stands
        // in for a file another program holds open.
        const QString path = QDir(root_).filePath(u"quarlo_clipboard_open_locked.png"_s);
        QVERIFY(QDir().mkpath(path));
        // A failed deletion answers false and leaves the path pending, which is what a later retry
        // and the exit attempt work from.
        QVERIFY(!registry_->unlink_temp_now_or_retry(path));
        QVERIFY(registry_->is_pending(path));
        registry_->cleanup_pending_temp_unlinks();
        QVERIFY(registry_->is_pending(path));
        // The other program lets go.
        QVERIFY(QDir().rmdir(path));
        // A plain file now stands under the very path that is still pending, so the registry can
        // delete it without being told again.
        test::writeFile(path, "png");
        // The exit attempt, made when the registry goes.
        registry_.reset();
        QVERIFY(!QFileInfo::exists(path));
    }

    void aFileDeletedMeanwhileCountsAsDeleted() {
        const QString path = file(u"quarlo_clipboard_open_gone.png"_s);
        registry_->schedule_temp_unlink(path);
        QVERIFY(QFile::remove(path));
        // The aim is that the file is gone, so a missing file answers true and its pending entry
        // is dropped as well.
        QVERIFY(registry_->unlink_temp_now_or_retry(path));
        QVERIFY(registry_->pending().isEmpty());
    }

    void startUpSweepRemovesOnlyOldOwnedFiles() {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString old_file = file(u"quarlo_clipboard_open_old.png"_s);
        const QString edge = file(u"quarlo_clipboard_a1b2c3d4.png"_s);
        const QString young = file(u"quarlo_clipboard_open_young.png"_s);
        const QString foreign = file(u"holiday.png"_s);
        const QString folder = QDir(root_).filePath(u"quarlo_clipboard_open_dir.png"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString target = file(u"notes.txt"_s);
        const QString link = QDir(root_).filePath(u"quarlo_clipboard_open_link.png"_s);
        // The target is aged to 301 seconds below, so a sweep that judged the link by its target
        // would take it for old. The link must stay although its name has the owned form.
        QVERIFY(QFile::link(target, link));
        for (const QString& path : {old_file, foreign, folder, target})
            set_age(path, now, 301);
        // The default limit is 300 seconds and includes the limit itself: 301 and 300 are removed,
        // 299 is kept.
        set_age(edge, now, 300);
        set_age(young, now, 299);

        QStringList removed = registry_->cleanup_stale_temp_pngs({}, now);
        // The order in which the sweep lists files is not part of the check. Once sorted,
        // "quarlo_clipboard_a1..." comes before "quarlo_clipboard_open_old...".
        removed.sort();
        QCOMPARE(removed, (QStringList{edge, old_file}));
        for (const QString& kept : {young, foreign, folder, target, link})
            QVERIFY2(QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(), qPrintable(kept));

        // A negative age counts as none.
        QCOMPARE(registry_->cleanup_stale_temp_pngs({}, now, -10), QStringList{young});
        QCOMPARE(registry_->cleanup_stale_temp_pngs(env_->path(u"missing"_s), now), QStringList{});
    }
};

}  // namespace test_temp_png_registry

QUARLO_TEST_GUILESS_MAIN(test_temp_png_registry::TestTempPngRegistry)
#include "test_temp_png_registry.moc"
