// The smart-collection editor over a temporary database: from the controls to the stored
// rules, names counted after their blanks are collapsed, the refusals in the red line with
// every entry kept, stored values the controls cannot show kept while untouched, and the
// advanced toggle with the heights it sets.

#include "core/store/collection_draft.h"
#include "core/store/database.h"
#include "store_fixture.h"
#include "support/offscreen_screens.h"
#include "ui/kit/tag_color_picker.h"
#include "ui/kit/window_geometry.h"
#include "ui/panel/collection_dialog.h"
#include "utils/json_bridge.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include "support/test_suite.h"

namespace test_collection_dialog {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Selects by the stored data, not the visible label, so translations do not matter. findData()
// gives -1 for a missing value; the failed check then returns from this helper only, and the
// calling test goes on with the combo box untouched.
void choose(QComboBox* combo, const QString& value) {
    const int index = combo->findData(value);
    QVERIFY2(index >= 0, qPrintable(value));
    combo->setCurrentIndex(index);
}

// Compact output with sorted keys lets rules be compared as one string, so the expected literals
// must list their keys alphabetically and without spaces.
QString rules_text(const QVariantMap& rules) {
    return QString::fromUtf8(json::dump(rules, json::Layout::CompactSorted));
}

}  // namespace

class TestCollectionDialog : public QObject {
    Q_OBJECT

private:
    // Made anew by init() for each test function and data row, so every case starts with an empty
    // database and ids count from 1.
    std::unique_ptr<StoreFixture> store_;

    Database& db() { return store_->db(); }
    // Gives an empty Record unless exactly one collection exists, so a missing or a surplus
    // collection shows up as a failed comparison in the caller.
    Record only_collection() {
        const QList<Record> collections = db().list_collections();
        return collections.size() == 1 ? collections.first() : Record();
    }
    // Writes straight to the database without the dialog, which lets a test store values the
    // controls could not produce. The result comes from only_collection(), so it is useful only
    // for the first collection of a test.
    Record stored(const QString& name, const QVariantMap& rules, const QString& query = {},
                  const std::optional<QString>& color = std::nullopt) {
        CollectionDraft draft;
        draft.name = name;
        draft.rules = rules;
        draft.query_text = query;
        draft.color = color;
        db().save_collection(draft);
        return only_collection();
    }

private Q_SLOTS:
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    void init() {
        store_ = std::make_unique<StoreFixture>();
        db().init_db();
    }
    // Dialogs are locals of the test functions and keep using the database, so they are gone
    // before the store is released here.
    void cleanup() { store_.reset(); }

    void controlsBecomeTheStoredRules_data() {
        QTest::addColumn<QString>("snapshot");
        QTest::addColumn<double>("min_mb");
        QTest::addColumn<double>("max_mb");
        QTest::addColumn<bool>("tags");
        QTest::addColumn<QString>("tag_mode");
        QTest::addColumn<QString>("rules");
        // Controls left at their defaults add no rule: a size of 0 and the snapshot choice "any"
        // leave their keys out. Only tag_mode is written regardless.
        QTest::newRow("every default") << u"any"_s << 0.0 << 0.0 << false << u"any"_s << uR"({"tag_mode":"any"})"_s;
        // The snapshot choice has three states: "yes" stores true, "no" stores false, "any" stores
        // no key. A stored false is a rule of its own and must not be dropped as if it were a
        // default.
        QTest::newRow("snapshot yes") << u"yes"_s << 0.0 << 0.0 << false << u"any"_s
                                      << uR"({"has_snapshot":true,"tag_mode":"any"})"_s;
        QTest::newRow("snapshot no") << u"no"_s << 0.0 << 0.0 << false << u"any"_s
                                     << uR"({"has_snapshot":false,"tag_mode":"any"})"_s;
        // Sizes are typed in MB and stored in bytes: 1.5 × 1,048,576 = 1,572,864.
        QTest::newRow("1.5 MB") << u"any"_s << 1.5 << 0.0 << false << u"any"_s
                                << uR"({"min_size":1572864,"tag_mode":"any"})"_s;
        // A range that can match nothing is stored as typed, 2,097,152 above 1,048,576; the bounds
        // are neither swapped nor refused.
        QTest::newRow("minimum above maximum") << u"any"_s << 2.0 << 1.0 << false << u"any"_s
                                               << uR"({"max_size":1048576,"min_size":2097152,"tag_mode":"any"})"_s;
        QTest::newRow("tags with none") << u"any"_s << 0.0 << 0.0 << true << u"none"_s
                                        << uR"({"tag_ids":[1,2],"tag_mode":"none"})"_s;
        // The tag mode is kept even when no tag is chosen, so the choice is still there when the
        // collection is opened again.
        QTest::newRow("none without tags") << u"any"_s << 0.0 << 0.0 << false << u"none"_s
                                           << uR"({"tag_mode":"none"})"_s;
    }

    void controlsBecomeTheStoredRules() {
        QFETCH(QString, snapshot);
        QFETCH(double, min_mb);
        QFETCH(double, max_mb);
        QFETCH(bool, tags);
        QFETCH(QString, tag_mode);
        QFETCH(QString, rules);
        // Braced values are evaluated left to right, so "b" gets id 1 and "a" gets id 2, the ids
        // the "tags with none" row spells out.
        const QList<qint64> tag_ids = {db().create_tag(u"b"_s), db().create_tag(u"a"_s)};
        CollectionDialog dialog(db());
        // The advanced part starts hidden for a new collection. The test fills its controls
        // without opening it, so hidden controls have to be saved as well.
        QVERIFY(!dialog.advanced_shown());
        dialog.name_edit()->setText(u"Reports"_s);
        choose(dialog.snapshot_combo(), snapshot);
        dialog.min_size_spin()->setValue(min_mb);
        dialog.max_size_spin()->setValue(max_mb);
        if (tags)
            dialog.set_tag_ids({tag_ids.at(0), tag_ids.at(1)});
        QCOMPARE(dialog.tags_button()->text(), u"Tags chosen: %1"_s.arg(tags ? 2 : 0));
        choose(dialog.tag_mode_combo(), tag_mode);
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        const Record saved = only_collection();
        // After a successful save the dialog reports the id of the row it created, which callers
        // need to find the new collection.
        QCOMPARE(dialog.collection_id(), record::id(saved));
        QCOMPARE(rules_text(saved.value(record::RULES).toMap()), rules);
        // Every saved collection has rules, so it opens with them shown.
        CollectionDialog reopened(db(), saved);
        QVERIFY(reopened.advanced_shown());
        QCOMPARE(reopened.snapshot_combo()->currentData().toString(), snapshot);
        QCOMPARE(reopened.min_size_spin()->value(), min_mb);
        QCOMPARE(reopened.tag_ids().size(), qsizetype(tags ? 2 : 0));
    }

    // Covers the controls the table above leaves out, and shows that blanks around the query, the
    // source and the domain are trimmed before storing.
    void everyControlIsSaved() {
        CollectionDialog dialog(db());
        dialog.name_edit()->setText(u"Links"_s);
        choose(dialog.scope_combo(), u"both"_s);
        choose(dialog.match_combo(), u"any"_s);
        dialog.query()->setText(u"  report  "_s);
        // The colour is read back from the picker instead of being written here, so the test does
        // not depend on the palette's values.
        dialog.color_picker()->setCurrentIndex(2);
        const QString color = dialog.color_picker()->currentData().toString();
        dialog.source_edit()->setText(u"  Mail  "_s);
        dialog.domain_edit()->setText(u" example.com "_s);
        choose(dialog.type_combo(), u"link"_s);
        choose(dialog.date_combo(), u"7d"_s);
        dialog.pinned_box()->setChecked(true);
        dialog.save();

        const Record saved = only_collection();
        QCOMPARE(saved.value(record::SCOPE).toString(), u"both"_s);
        QCOMPARE(saved.value(record::MATCH_MODE).toString(), u"any"_s);
        QCOMPARE(saved.value(record::QUERY_TEXT).toString(), u"report"_s);
        QCOMPARE(saved.value(record::COLOR).toString(), color);
        // Scope, match mode, query and colour are fields of the record itself and do not appear
        // among the rules. The untouched size and snapshot controls add no keys.
        QCOMPARE(rules_text(saved.value(record::RULES).toMap()),
                 uR"({"content_type":"link","date_preset":"7d","domain":"example.com","pinned_only":true,)"
                 uR"("source_app":"Mail","tag_mode":"any"})"_s);
    }

    void namesAreCountedAfterTheirBlanksCollapse_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // A null stored name marks a row whose name must be refused. The limit lies between 48,
        // accepted, and 49, refused.
        QTest::newRow("48 characters") << QString(48, u'n') << QString(48, u'n');
        QTest::newRow("49 characters") << QString(49, u'n') << QString();
        QTest::newRow("blanks") << u"   "_s << QString();
        QTest::newRow("blanks inside and around") << u"  a   b  "_s << u"a b"_s;
        // 1 + 24 + 4 + 23 = 52 characters are typed. Trimming the front and collapsing the inner
        // run leaves 24 + 1 + 23 = 48, so the name just fits.
        QTest::newRow("48 after collapsing") << u" "_s + QString(24, u'x') + u"    "_s + QString(23, u'y') << QString(24, u'x') + u' ' + QString(23, u'y');
    }

    void namesAreCountedAfterTheirBlanksCollapse() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        CollectionDialog dialog(db());
        dialog.name_edit()->setText(typed);
        dialog.save();
        if (stored.isNull()) {
            // Rejected is also the result of a dialog that was never closed, so this shows that
            // save() did not accept; the error text below shows why.
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(dialog.error_label()->text(), u"Collection names must contain between 1 and 48 characters."_s);
            // The field keeps the raw text, blanks included, so that the user can correct what was
            // typed and not a collapsed copy.
            QCOMPARE(dialog.name_edit()->text(), typed);
            QVERIFY(db().list_collections().isEmpty());
        } else {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(only_collection().value(record::NAME).toString(), stored);
        }
    }

    void aTakenNameKeepsEveryEntryAsTyped() {
        stored(u"Work links"_s, {});
        CollectionDialog dialog(db());
        dialog.set_advanced_shown(true);
        // Differs from the stored name in case only, so the check for a taken name has to ignore
        // case.
        dialog.name_edit()->setText(u"WORK LINKS"_s);
        dialog.query()->setText(u"invoice"_s);
        dialog.source_edit()->setText(u"Mail"_s);
        choose(dialog.scope_combo(), u"favorites"_s);
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // A refused save must not leave an id behind, or a caller would take it for a stored
        // collection.
        QVERIFY(!dialog.collection_id());
        QCOMPARE(dialog.error_label()->text(), u"Another collection already has this name."_s);
        QCOMPARE(dialog.name_edit()->text(), u"WORK LINKS"_s);
        QCOMPARE(dialog.query()->text(), u"invoice"_s);
        QCOMPARE(dialog.source_edit()->text(), u"Mail"_s);
        QCOMPARE(dialog.scope_combo()->currentData().toString(), u"favorites"_s);
        QCOMPARE(db().list_collections().size(), qsizetype(1));

        // Another name goes through, and the red line is emptied by the attempt.
        dialog.name_edit()->setText(u"Work mail"_s);
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.error_label()->text(), QString());
    }

    void aCollectionDeletedWhileEditedSaysSo() {
        const Record collection = stored(u"Gone soon"_s, {});
        CollectionDialog dialog(db(), collection);
        // The row goes away while the dialog still holds its record. Saving must then fail and not
        // insert the collection again, which the empty list at the end confirms.
        QVERIFY(db().delete_collection(*record::id(collection)));
        dialog.save();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.error_label()->text(), i18n::get(u"collections.vanished"_s));
        QVERIFY(db().list_collections().isEmpty());
    }

    void untouchedControlsKeepWhatTheyCannotShow() {
        // 1000 bytes is about 0.001 MB and shows as 0.0, "sound" is not among the types, and the
        // colour is not in the picker. The maximum of 1,572,864 bytes is exactly 1.5 MB and can be
        // shown.
        const Record collection =
            stored(u"Old"_s, {{u"text"_s, u"legacy words"_s}, {u"min_size"_s, 1000}, {u"max_size"_s, 1572864},
                              {u"content_type"_s, u"sound"_s}},
                   QString(), u"#123456"_s);
        {
            CollectionDialog dialog(db(), collection);
            // The old "text" rule is shown in the query field. Saving moves it to the query text,
            // so it is missing from the rules compared below.
            QCOMPARE(dialog.query()->text(), u"legacy words"_s);
            QCOMPARE(dialog.color_picker()->currentIndex(), 0);
            QCOMPARE(dialog.type_combo()->currentIndex(), 0);
            QCOMPARE(dialog.min_size_spin()->value(), 0.0);
            // Nothing was touched. Building the rules from the controls alone would lose the
            // minimum size, the type and the colour here.
            dialog.save();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        Record saved = only_collection();
        QCOMPARE(saved.value(record::QUERY_TEXT).toString(), u"legacy words"_s);
        QCOMPARE(saved.value(record::COLOR).toString(), u"#123456"_s);
        QCOMPARE(rules_text(saved.value(record::RULES).toMap()),
                 uR"({"content_type":"sound","max_size":1572864,"min_size":1000,"tag_mode":"any"})"_s);

        // Once changed, the controls decide.
        {
            CollectionDialog dialog(db(), saved);
            dialog.color_picker()->setCurrentIndex(1);
            const QString color = dialog.color_picker()->currentData().toString();
            choose(dialog.type_combo(), u"text"_s);
            // 0.5 MB becomes 524,288 bytes, while setting the maximum to 0 removes its key
            // altogether.
            dialog.min_size_spin()->setValue(0.5);
            dialog.max_size_spin()->setValue(0);
            dialog.save();
            saved = only_collection();
            QCOMPARE(saved.value(record::COLOR).toString(), color);
        }
        QCOMPARE(rules_text(saved.value(record::RULES).toMap()),
                 uR"({"content_type":"text","min_size":524288,"tag_mode":"any"})"_s);
        {
            CollectionDialog dialog(db(), saved);
            // Entry 0 means no colour. The first dialog also stood at 0 yet kept "#123456",
            // because nobody had changed it; here the picker moves from a real colour to 0, so the
            // stored colour is cleared.
            dialog.color_picker()->setCurrentIndex(0);
            dialog.save();
        }
        QVERIFY(only_collection().value(record::COLOR).isNull());
    }

    void theAdvancedToggleSetsTheHeights() {
        CollectionDialog dialog(db());
        QCOMPARE(dialog.property("geometryKey").toString(), u"CollectionDialog"_s);
        QCOMPARE(dialog.windowTitle(), u"Smart collection"_s);
        QVERIFY(!dialog.advanced_shown());
        QCOMPARE(dialog.advanced_toggle()->text(), u"›  Advanced rules"_s);
        // The closed state allows a height down to 390. Opening the advanced part raises the
        // minimum to 560, above the current 420, so the window has to grow along with it.
        QCOMPARE(dialog.size(), QSize(600, 420));
        QCOMPARE(dialog.minimumSize(), QSize(560, 390));

        dialog.advanced_toggle()->click();
        QVERIFY(dialog.advanced_shown());
        QCOMPARE(dialog.advanced_toggle()->text(), u"▾  Advanced rules"_s);
        QCOMPARE(dialog.height(), 620);
        QCOMPARE(dialog.minimumHeight(), 560);

        // Once the size memory has sized it, only the minimum follows the toggle.
        mark_window_geometry_initialized(&dialog);
        // 600 lies above both minimums, 560 open and 390 closed, so neither of them can alter the
        // height and the size compared below depends on the toggle alone.
        dialog.resize(700, 600);
        dialog.advanced_toggle()->click();
        QVERIFY(!dialog.advanced_shown());
        QCOMPARE(dialog.minimumHeight(), 390);
        QCOMPARE(dialog.size(), QSize(700, 600));
    }
};

int suite_main(int argc, char** argv) {
    // Declared before the application, so the screen setup is in place when QApplication starts
    // and is torn down after it. The height of 1040 leaves room for the open dialog's 620.
    OffscreenScreens screens({QRect(0, 0, 1920, 1040)});
    QApplication app(argc, argv);
    TestCollectionDialog test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_collection_dialog

QUARLO_TEST_RUN(test_collection_dialog::suite_main)

#include "test_collection_dialog.moc"
