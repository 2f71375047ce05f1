// The detail drawer over a stand-in panel with a text item and with an image item, in English,
// German and right-to-left Arabic: the tag button shows its whole text, metadata keys stand at
// the leading edge, and a colour code keeps its left-to-right order. With QUARLO_SHOT_DIR
// set, each drawer is also saved there as a PNG (scripts/item-shots).

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include "core/store/database.h"
#include "core/store/history_rows.h"
#include "core/store/store_fixture.h"
#include "support/png_bytes.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/kit/palette.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_item_detail_shots {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray sample_png() {
    return test::pngOf(test::sample_picture(QSize(1200, 800)));
}

const QString SAMPLE_TEXT =
    u"Release notes draft: the build is at https://example.com/releases/2.4/ and the "
    "palette uses #FF5C7A with rgba(53, 201, 141, 0.6).\n<b>Bold</b> stays as typed."_s;

}  // namespace

class TestItemDetailShots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void drawer_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("image");
        for (const QString& language : {u"en"_s, u"de"_s, u"ar"_s}) {
            QTest::addRow("%s text", qPrintable(language)) << language << false;
            QTest::addRow("%s image", qPrintable(language)) << language << true;
        }
    }

    void drawer() {
        QFETCH(QString, language);
        QFETCH(bool, image);
        i18n::init(paths::locale_dir(), language);
        const bool rtl = i18n::is_rtl(language);
        QApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        StoreFixture f;
        f.db().init_db();
        const qint64 id = image ? insert_row(f, {.type = u"image"_s,
                                                 .source = u"firefox.exe"_s,
                                                 .size = 241664,
                                                 .blob = sample_png()})
                                : insert_row(f, {.text = SAMPLE_TEXT, .source = u"code.exe"_s});
        const qint64 work = f.db().create_tag(u"Work"_s, u"#6C63FF"_s);
        const qint64 later = f.db().create_tag(u"Later"_s);
        f.db().set_entity_tags(EntityKind::History, id, {work, later});

        QWidget panel;
        panel.setObjectName(u"panel"_s);
        panel.setStyleSheet(u"QWidget#panel { background: %1; }"_s.arg(palette::BG_CARD));
        panel.resize(760, 600);
        ItemDetailDrawer drawer(f.db(), &panel);
        drawer.setGeometry(panel.width() - ItemDetailDrawer::DRAWER_WIDTH, 0,
                           ItemDetailDrawer::DRAWER_WIDTH, panel.height());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        drawer.show_item(*f.db().get_item(id));
        if (image)
            QTRY_VERIFY(!drawer.findChild<QLabel*>(u"detailPreview"_s)->pixmap().isNull());
        QTest::qWait(80);

        // Nothing widens the body beyond the drawer, where it would be cut off.
        QVERIFY(drawer.findChild<QWidget*>(u"detailBody"_s)->width() <=
                drawer.findChild<QScrollArea*>(u"detailScroll"_s)->viewport()->width());
        const auto* tags = drawer.findChild<QPushButton*>(u"detailTags"_s);
        QVERIFY(tags->text().endsWith(u"(2)"_s));
        QVERIFY2(tags->width() >= tags->fontMetrics().horizontalAdvance(tags->text()),
                 qPrintable(tags->text()));
        const auto* title = drawer.findChild<QLabel*>(u"detailTitle"_s);
        QVERIFY(title->width() >= title->sizeHint().width());

        // Keys sit at the leading edge of their rows: the right in Arabic.
        const QList<QLabel*> keys = drawer.findChildren<QLabel*>(u"detailMetaKey"_s);
        const QList<QLabel*> values = drawer.findChildren<QLabel*>(u"detailMetaValue"_s);
        QCOMPARE(keys.size(), 4);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            QCOMPARE(keys[i]->x() > values[i]->x(), rtl);
            QVERIFY2(keys[i]->height() >= keys[i]->heightForWidth(keys[i]->width()),
                     qPrintable(keys[i]->text()));
        }

        const QString dir = qEnvironmentVariable("QUARLO_SHOT_DIR");
        if (!dir.isEmpty()) {
            const QString name =
                u"detail_drawer_"_s + (image ? u"image_"_s : u"text_"_s) + language;
            QVERIFY(drawer.grab().save(QDir(dir).filePath(name + u".png"_s)));
        }
    }
};

}  // namespace test_item_detail_shots

QUARLO_TEST_MAIN(test_item_detail_shots::TestItemDetailShots)
#include "test_item_detail_shots.moc"
