// Damage met while the program runs: the file is checked at once; a damaged file keeps its
// copy aside and the recovery is offered once, whatever more damage is reported meanwhile; a
// sound one lets capture go on. The next start checks the file either way.

#include "app/database_recovery_offer.h"
#include "core/store/database.h"
#include "damaged_file.h"
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/manual_clock.h"
#include "utils/settings_keys.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include "support/test_suite.h"

namespace test_database_recovery_offer {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

class TestDatabaseRecoveryOffer : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<ManualClock> clock_;

    QString dbPath() const { return env_->path(u"data/data.db"_s); }

    void makeDatabase(bool damaged) {
        {
            Database db(dbPath(), *settings_, *clock_);
            db.init_db();
            fill_rows(db, 3000);
        }
        if (damaged)
            overwrite_middle_pages(dbPath());
    }

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<TestEnvironment>();
        settings_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s), env_->path(u"none.json"_s));
        clock_ = std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        settings_->set(keys::DATABASE_LAST_HEALTH_CHECK, u"2026-03-01T08:00:00Z"_s);
    }
    void cleanup() {
        settings_.reset();
        env_.reset();
    }

    void aDamagedFileIsOfferedTheRecoveryOnce_data() {
        QTest::addColumn<QString>("choice");
        QTest::newRow("start fresh") << u"fresh"_s;
        QTest::newRow("exit") << u"exit"_s;
    }
    void aDamagedFileIsOfferedTheRecoveryOnce() {
        QFETCH(QString, choice);
        makeDatabase(true);
        QStringList offered;
        DatabaseRecoveryOffer offer(dbPath(), *settings_, *clock_, [&](const QString& folder, const QString& backup) {
            offered.append(folder);
            [&] { QVERIFY2(backup.isEmpty(), qPrintable(backup)); }();
            return choice;
        });
        QSignalSpy chosen(&offer, &DatabaseRecoveryOffer::recovery_chosen);
        QSignalSpy exits(&offer, &DatabaseRecoveryOffer::exit_chosen);
        QSignalSpy resumed(&offer, &DatabaseRecoveryOffer::capture_may_resume);
        offer.report_damage(u"database disk image is malformed"_s);
        offer.report_damage(u"database disk image is malformed"_s);
        QTRY_COMPARE(offered.size(), 1);
        QVERIFY(QFileInfo::exists(QDir(offered.first()).filePath(u"data.db"_s)));
        QCOMPARE(chosen.size(), choice == u"fresh" ? 1 : 0);
        QCOMPARE(exits.size(), choice == u"exit" ? 1 : 0);
        if (choice == u"fresh")
            QCOMPARE(chosen.first(), (QVariantList{u"fresh"_s, QString()}));
        // More damage while the program ends offers nothing more.
        offer.report_damage(u"database disk image is malformed"_s);
        QTest::qWait(100);
        QCOMPARE(offered.size(), 1);
        QCOMPARE(resumed.size(), 0);
        // Whatever was chosen, the next start checks the file.
        QCOMPARE(settings_->get(keys::DATABASE_LAST_HEALTH_CHECK).toString(), QString());
        if (choice == u"fresh") {
            DatabaseRecoveryOffer::apply(dbPath(), u"fresh"_s, {});
            QVERIFY(!QFileInfo::exists(dbPath()));
        }
    }

    // A file that passes the check: capture goes on, and damage reported soon after is not
    // checked again.
    void aSoundFileLetsCaptureGoOn() {
        makeDatabase(false);
        int offered = 0;
        DatabaseRecoveryOffer offer(dbPath(), *settings_, *clock_, [&](const QString&, const QString&) {
            ++offered;
            return u"exit"_s;
        });
        QSignalSpy resumed(&offer, &DatabaseRecoveryOffer::capture_may_resume);
        offer.report_damage(u"FTS integrity check failed"_s);
        QTRY_COMPARE(resumed.size(), 1);
        QVERIFY(!offer.busy());
        offer.report_damage(u"database disk image is malformed"_s);
        QTRY_COMPARE(resumed.size(), 2);
        overwrite_middle_pages(dbPath());
        clock_->advance_secs(DatabaseRecoveryOffer::RECHECK_AFTER_MS / 1000 + 1);
        offer.report_damage(u"database disk image is malformed"_s);
        QTRY_COMPARE(offered, 1);
        QCOMPARE(resumed.size(), 2);
    }
};

}  // namespace test_database_recovery_offer

QUARLO_TEST_GUILESS_MAIN(test_database_recovery_offer::TestDatabaseRecoveryOffer)
#include "test_database_recovery_offer.moc"
