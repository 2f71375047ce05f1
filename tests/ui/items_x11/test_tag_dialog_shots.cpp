// The tag picker and the tag manager over a small catalogue, in English, German and
// right-to-left Arabic: every button shows its whole text, and a tag named like markup reads
// as typed. With QUARLO_SHOT_DIR set, each dialog is also saved there as a PNG
// (scripts/item-shots).

#include "core/store/database.h"
#include "core/store/history_rows.h"
#include "core/store/store_fixture.h"
#include "support/shot_languages.h"
#include "ui/items/manage_tags_dialog.h"
#include "ui/items/tag_picker_dialog.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include "support/test_suite.h"

namespace test_tag_dialog_shots {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Both dialogs are checked for this name. A widget that took it for rich text would show a bold
// "bold" and hide the tags.
const QString MARKUP_NAME = u"<b>bold</b>"_s;

// Work ends up on two items and Code snippets on one, while Plain and the markup name stay unused.
// The manager check for " (0)" depends on the markup tag staying unassigned here.
void fill_catalogue(StoreFixture& f) {
    const QList<qint64> items = insert_rows(f, {{}, {}, {}});
    const qint64 work = f.db().create_tag(u"Work"_s, u"#6C63FF"_s);
    const qint64 code = f.db().create_tag(u"Code snippets"_s, u"#35C98D"_s);
    f.db().create_tag(u"Plain"_s);
    f.db().create_tag(MARKUP_NAME, u"#FF5C7A"_s);
    f.db().set_entity_tags(EntityKind::History, items[0], {work, code});
    f.db().set_entity_tags(EntityKind::History, items[1], {work});
}

// Takes a dialog already sized by the caller, since showing it must not hide a width that is too
// small. A failed check returns from this helper alone, and the caller carries on with its next
// dialog.
void check_and_save(QDialog& dialog, const QString& name) {
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(50);
    // The width is measured in the button's own font and without padding, so this is the least a
    // button needs. Buttons without text are skipped.
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text().isEmpty())
            continue;
        const int needed = button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(button->width() >= needed, qPrintable(name + u": "_s + button->text()));
    }
    const QString dir = qEnvironmentVariable("QUARLO_SHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(dialog.grab().save(QDir(dir).filePath(name + u".png"_s)));
}

}  // namespace

class TestTagDialogShots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dialogs_data() {
        test::add_language_rows();
    }

    void dialogs() {
        QFETCH(QString, language);
        test::use_language(language);
        StoreFixture f;
        f.db().init_db();
        fill_catalogue(f);

        // The list must not be empty here, because first() needs an element; fill_catalogue() has
        // just created four tags.
        TagPickerDialog picker(f.db(), {f.db().list_tags().first().value(record::ID).toLongLong()});
        picker.resize(460, 520);
        bool markup_plain = false;
        for (const QCheckBox* c : picker.findChildren<QCheckBox*>())
            markup_plain = markup_plain || c->text() == MARKUP_NAME;
        QVERIFY(markup_plain);
        check_and_save(picker, u"tag_picker_"_s + language);

        // At its smallest, the bulk picker's four buttons still show their whole texts.
        TagPickerDialog bulk(f.db(), {}, nullptr, true);
        bulk.resize(bulk.minimumSize());
        check_and_save(bulk, u"tag_picker_bulk_"_s + language);

        ManageTagsDialog manager(f.db());
        manager.resize(560, 400);
        bool count_shown = false;
        // QLabel::text() returns the source string even when the label draws it as rich text, so
        // the format has to be compared as well. The 0 is the number of items carrying the tag.
        for (const QLabel* l : manager.findChildren<QLabel*>())
            count_shown = count_shown ||
                (l->text() == MARKUP_NAME % u" (0)"_s && l->textFormat() == Qt::PlainText);
        QVERIFY(count_shown);
        check_and_save(manager, u"tag_manager_"_s + language);
    }
};

}  // namespace test_tag_dialog_shots

QUARLO_TEST_MAIN(test_tag_dialog_shots::TestTagDialogShots)
#include "test_tag_dialog_shots.moc"
