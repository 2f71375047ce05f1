// The style-sheet builders as Qt reads and draws them, the wheel-safe controls inside and
// outside scroll areas, and the tag colour picker.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>
#include <qtestspontaneevent.h>

#include "ui/items/item_row_painting.h"
#include "ui/kit/installed_families.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/kit/no_wheel_double_spin_box.h"
#include "ui/kit/no_wheel_spin_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/kit/tag_color_picker.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <algorithm>
#include <functional>
#include <memory>
#include "support/test_suite.h"

namespace test_kit_styles {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

using StyleFn = std::function<QString()>;
using WidgetFn = std::function<QWidget*()>;
using ControlFn = std::function<QWidget*(QWidget* parent)>;

namespace {

// grab() renders the widget with its children even if it was never shown; the point counts from
// the widget's top left corner.
QColor pixel_at(QWidget* widget, QPoint point) {
    return widget->grab().toImage().pixelColor(point);
}

// The control's value as text, whatever its kind.
QString value_of(QWidget* control) {
    // Takes a combo box, a QSpinBox or a QDoubleSpinBox. The two spin boxes share no value() in a
    // common base class, so each needs its own cast, and whatever is neither of the first two is
    // read as a double spin box.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return QString::number(combo->currentIndex());
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return QString::number(spin->value());
    return QString::number(qobject_cast<QDoubleSpinBox*>(control)->value());
}

// The third of five entries is chosen so that a wheel step in either direction would show as a
// changed index. The parent owns the control.
QWidget* combo(QWidget* parent) {
    auto* c = new NoWheelComboBox(parent);
    c->addItems({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s});
    c->setCurrentIndex(2);
    return c;
}

// Starts in the middle of its range, so that neither end can hide a step of the wheel.
QWidget* spin(QWidget* parent) {
    auto* s = new NoWheelSpinBox(parent);
    s->setRange(0, 100);
    s->setValue(50);
    return s;
}

QWidget* double_spin(QWidget* parent) {
    auto* s = new NoWheelDoubleSpinBox(parent);
    s->setRange(0, 100);
    s->setValue(50);
    return s;
}

// Sends one vertical wheel turn to the middle of `target` and tells whether it was accepted, by
// the target or by a parent it travelled on to. An angle of 120 is one notch of a usual wheel, and
// negative values scroll down.
bool send_wheel(QWidget* target, int angle_y) {
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, angle_y),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered as the window system's own events are (sendEvent would clear the flag):
    // only those travel on to parent widgets when ignored.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(target, &event);
    return event.isAccepted();
}

// Records the wheel events that reach it from its children.
class WheelSink : public QWidget {
public:
    int wheels = 0;

protected:
    // Accepting the event ends its journey here, so each turn is counted once and goes no further
    // up.
    void wheelEvent(QWheelEvent* event) override {
        ++wheels;
        event->accept();
    }
};

// The pixels `font` inks when it draws `text` black on white.
int ink_of(const QFont& font, const QString& text) {
    QImage image(400, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, image.width(), image.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    // The painter must let go of the image before its pixels are read.
    painter.end();
    int ink = 0;
    // Sums darkness instead of counting pixels, so the grey edges of smoothed letters weigh in by
    // their shade: white adds 0, black 255 and a grey of 55 adds 200.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - qGray(image.pixel(x, y));
    }
    return ink;
}

// The letters of the sample's scripts (its Latin ones too unless `skip_latin`) in the sample
// and in every text of `language`'s locale file.
QList<uint> script_letters(const QString& sample, const QString& language, bool skip_latin) {
    // First collects the scripts found in the sample, then gathers every character of those
    // scripts from the sample and the locale file. Working on UCS-4 keeps characters outside the
    // basic plane in one piece.
    QSet<QChar::Script> scripts;
    for (const uint c : sample.toUcs4()) {
        const QChar::Script script = QChar::script(c);
        // Script_Common and the values before it cover characters tied to no single script, such
        // as digits, blanks and punctuation. For "剪贴板历史 Firefox" with `skip_latin` only Han
        // remains.
        if (script > QChar::Script_Common && !(skip_latin && script == QChar::Script_Latin))
            scripts.insert(script);
    }
    QFile file(QDir(paths::locale_dir()).filePath(language + u".json"_s));
    // A locale file that cannot be opened gives an empty list, without even the sample's letters.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<uint> letters;
    // The file is taken as raw text and not parsed, so its JSON keys are searched as well; their
    // Latin letters count only when Latin is among the scripts.
    const QString texts = sample + QString::fromUtf8(file.readAll());
    for (const uint c : texts.toUcs4()) {
        if (scripts.contains(QChar::script(c)))
            letters.insert(c);
    }
    // A set has no fixed order; sorting makes the list of missing letters in a failure message the
    // same on each run.
    QList<uint> sorted(letters.cbegin(), letters.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

}  // namespace

class TestKitStyles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Any complaint of Qt's style-sheet parser is a broken builder.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
    }

    void interfaceFontIsInstalled() {
        const QString family = styles::interface_font_family();
        QVERIFY(QFontDatabase::hasFamily(family));
        QPushButton button(u"x"_s);
        button.setStyleSheet(styles::btn_primary());
        // Style-sheet fonts reach a widget when it is polished. The button is never shown, so this
        // has to be asked for before its font is read.
        button.ensurePolished();
        QCOMPARE(button.font().families().value(0), family);
        QCOMPARE(button.font().pixelSize(), 12);
        QCOMPARE(button.font().weight(), QFont::Bold);
    }

    // Each interface language gets a face that draws its script itself: a face without
    // Devanagari makes Qt warn whenever it is asked to shape Hindi. Which face that is depends
    // on the fonts a machine has.
    void eachLanguageHasAFaceForItsScript_data() {
        // The writing system travels as an int and is turned back into the enum in the test. The
        // Chinese, Japanese and Korean samples add a Latin word, because rows often mix the two
        // and the Latin part may be drawn in another face.
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("sample");
        QTest::newRow("en") << u"en"_s << int(QFontDatabase::Latin) << u"Clipboard history"_s;
        QTest::newRow("ru") << u"ru"_s << int(QFontDatabase::Cyrillic) << u"История буфера"_s;
        QTest::newRow("ar") << u"ar"_s << int(QFontDatabase::Arabic) << u"سجل الحافظة"_s;
        QTest::newRow("zh_CN") << u"zh_CN"_s << int(QFontDatabase::SimplifiedChinese) << u"剪贴板历史 Firefox"_s;
        QTest::newRow("ja") << u"ja"_s << int(QFontDatabase::Japanese) << u"クリップボード履歴 Firefox"_s;
        QTest::newRow("ko") << u"ko"_s << int(QFontDatabase::Korean) << u"클립보드 기록 Firefox"_s;
        QTest::newRow("hi") << u"hi"_s << int(QFontDatabase::Devanagari) << u"क्लिपबोर्ड इतिहास"_s;
    }
    // ... proportional, so that Latin words in rows are not set in a typewriter face, and its
    // bold (a bold face, or the regular one emboldened) visibly heavier than its regular.
    void eachLanguageHasAFaceForItsScript() {
        QFETCH(QString, language);
        QFETCH(int, system);
        QFETCH(QString, sample);
        const QString family = styles::font_family_for(language);
        QVERIFY2(!QFontDatabase::isFixedPitch(family), qPrintable(family));
        QFont regular(family);
        regular.setPixelSize(14);
        const int regular_ink = ink_of(regular, sample);
        // Rows set their titles demi-bold, buttons bold.
        for (const QFont::Weight weight : {QFont::DemiBold, QFont::Bold}) {
            QFont bold = regular;
            // drawn_weight() turns the weight asked for into the one to use with this family; the
            // test measures that result, as the rows and buttons draw it.
            bold.setWeight(QFont::Weight(styles::drawn_weight(family, weight)));
            const int bold_ink = ink_of(bold, sample);
            // Bold must ink over a tenth more than regular: with 10000 for the regular text, 11000
            // still fails and 11001 passes. Whole-number arithmetic is exact enough here.
            QVERIFY2(bold_ink > regular_ink * 11 / 10,
                     qPrintable(u"%1 at %2: %3, regular %4"_s.arg(family).arg(int(weight)).arg(bold_ink).arg(regular_ink)));
            // Every face the sample is drawn in, Latin words included.
            QTextLayout layout(sample, bold);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            for (const QGlyphRun& run : layout.glyphRuns()) {
                const QString drawn = run.rawFont().familyName();
                QVERIFY2(!QFontDatabase::isFixedPitch(drawn), qPrintable(drawn));
            }
        }
        // The face itself draws every letter of the script the language's texts use, not only
        // those a font's claim of the script rests on; Latin words may come from another.
        QFont unmerged(family);
        // With merging on, another family could supply the missing glyphs and hide the gap. This
        // font has to answer for itself.
        unmerged.setStyleStrategy(QFont::NoFontMerging);
        const QRawFont face = QRawFont::fromFont(unmerged, QFontDatabase::WritingSystem(system));
        QVERIFY2(face.isValid(), qPrintable(family));
        // Qt silently substitutes a family it cannot find, so the name is compared to be sure that
        // the letters are checked in the chosen face.
        QCOMPARE(face.familyName(), family);
        QStringList lacking;
        // Latin letters are checked only in the row whose writing system is Latin; in the others
        // they may come from a different face. All gaps are collected first, so a failure names
        // every missing letter at once.
        for (const uint c : script_letters(sample, language, system != QFontDatabase::Latin)) {
            if (!face.supportsCharacter(c))
                lacking << u"U+"_s + QString::number(c, 16);
        }
        QVERIFY2(lacking.isEmpty(), qPrintable(family + u" lacks "_s + lacking.join(u' ')));
    }

    // fontconfig's order decides among the families that cover the language: a face ranked
    // first but without the script's letters, a fixed-pitch one, and one without a bold face
    // give way to a proportional one with bold; a family that covers no better is taken only
    // when nothing covers the language.
    void theChosenFamilyCoversItsLanguage_data() {
        QTest::addColumn<QList<InstalledFamily>>("ranked");
        QTest::addColumn<QString>("chosen");
        // The three flags say, in order, whether the family covers the language, whether it is
        // proportional and whether it has a bold face. The rows need no fonts on the machine,
        // since they describe the families themselves.
        const InstalledFamily latin_only{u"Latin Sans"_s, false, true, true};
        const InstalledFamily mono{u"Script Mono"_s, true, false, false};
        const InstalledFamily one_style{u"Script Hei"_s, true, true, false};
        const InstalledFamily with_bold{u"Script Sans"_s, true, true, true};
        const InstalledFamily usual{u"Segoe UI"_s, true, true, true};
        const InstalledFamily usual_without{u"Segoe UI"_s, false, true, true};
        QTest::newRow("first lacks the script") << QList{latin_only, with_bold} << u"Script Sans"_s;
        QTest::newRow("bold face first") << QList{latin_only, mono, one_style, with_bold} << u"Script Sans"_s;
        QTest::newRow("emboldened regular") << QList{latin_only, mono, one_style} << u"Script Hei"_s;
        QTest::newRow("fixed pitch only") << QList{latin_only, mono} << u"Script Mono"_s;
        // When no family covers the language, the one ranked first is still better than nothing;
        // an empty list, as in the next row, leaves the usual name.
        QTest::newRow("none covers") << QList{latin_only} << u"Latin Sans"_s;
        QTest::newRow("nothing installed") << QList<InstalledFamily>{} << u"Segoe UI"_s;
        // The usual face wins although it is ranked second, because it covers the language and is
        // as good otherwise. The next row shows that it loses this preference without coverage,
        // even to a family that has no bold face.
        QTest::newRow("usual face") << QList{with_bold, usual} << u"Segoe UI"_s;
        QTest::newRow("usual face lacks it") << QList{usual_without, one_style} << u"Script Hei"_s;
    }
    void theChosenFamilyCoversItsLanguage() {
        QFETCH(QList<InstalledFamily>, ranked);
        QFETCH(QString, chosen);
        QCOMPARE(best_family(ranked, u"Segoe UI"_s), chosen);
    }

    // Row titles and the half-bold rules of the style sheets ask for that weight.
    void rowTitlesAndStyleRulesUseTheDrawnWeight() {
        const QString family = styles::interface_font_family();
        const int weight = styles::drawn_weight(family, QFont::DemiBold);
        QCOMPARE(int(items::item_fonts().title.weight()), weight);
        // The closing semicolon makes the whole number match, not just its first digits.
        QVERIFY(styles::btn_ghost().contains(u"font-weight: "_s + QString::number(weight) + u';'));
        // Normal and bold requests pass through unchanged; the demi-bold one is the weight that
        // may be replaced.
        QCOMPARE(styles::drawn_weight(family, QFont::Normal), int(QFont::Normal));
        QCOMPARE(styles::drawn_weight(family, QFont::Bold), int(QFont::Bold));
    }

    // Rows are set in the face of the interface language, also after a change of language.
    void rowFontsFollowTheLanguage() {
        const QString language = i18n::current_language();
        // The guard puts the earlier language back even when a failed comparison leaves the
        // function early, so later tests do not run in Japanese or Hindi.
        const auto restore = qScopeGuard([language] { i18n::init(paths::locale_dir(), language); });
        for (const QString& shown : {u"en"_s, u"ja"_s, u"hi"_s}) {
            i18n::init(paths::locale_dir(), shown);
            // The fonts are asked for again after each switch, so a set kept from the language
            // before would fail here.
            QCOMPARE(items::item_fonts().title.family(), styles::font_family_for(shown));
        }
    }

    void buttonsDrawTheirColours_data() {
        QTest::addColumn<StyleFn>("style");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("border");
        QTest::newRow("primary") << StyleFn(styles::btn_primary) << QString(palette::ACCENT)
                                 << QString(palette::ACCENT);
        QTest::newRow("danger") << StyleFn(styles::btn_danger) << QString(palette::RED_DIM)
                                << QString(palette::RED);
        // The fill expected for this row is the window's own background, since the button paints
        // none.
        QTest::newRow("ghost") << StyleFn(styles::btn_ghost) << QString(palette::BG)
                               << QString(palette::BORDER);
    }

    void buttonsDrawTheirColours() {
        QFETCH(StyleFn, style);
        QFETCH(QString, fill);
        QFETCH(QString, border);
        // A ghost button is transparent: it shows the window behind it.
        QWidget window;
        window.setStyleSheet(u"QWidget { background: "_s + QString(palette::BG) + u"; }"_s);
        auto* button = new QPushButton(u"Go"_s, &window);
        // Without focus the button is drawn in its resting look, so no focus colour can get into
        // the pixels compared.
        button->setFocusPolicy(Qt::NoFocus);
        button->setStyleSheet(style());
        // The button fills the window exactly, so points in the window are the same points in the
        // button.
        button->setGeometry(0, 0, 120, 32);
        window.resize(120, 32);
        // The first point lies at the left, halfway down and clear of the centred caption; the
        // second is in the middle of the top edge, away from the corners. QColor::name() writes
        // lower-case digits, hence toLower().
        QCOMPARE(pixel_at(&window, {6, 16}).name(QColor::HexRgb), fill.toLower());
        QCOMPARE(pixel_at(&window, {60, 0}).name(QColor::HexRgb), border.toLower());
    }

    void minimumSizes() {
        QPushButton icon;
        icon.setStyleSheet(styles::btn_icon());
        icon.ensurePolished();
        QCOMPARE(icon.minimumSize(), QSize(26, 26));
        // The button is already polished, so the new sheet takes effect without another
        // ensurePolished().
        icon.setStyleSheet(styles::btn_icon(40));
        QCOMPARE(icon.minimumSize(), QSize(40, 40));

        QComboBox plain;
        plain.setStyleSheet(styles::combo_style());
        plain.ensurePolished();
        QCOMPARE(plain.minimumWidth(), 0);
        // A minimum of zero leaves the rule out of the sheet altogether instead of writing a width
        // of 0.
        QVERIFY(!styles::combo_style(false, 0).contains(u"min-width"_s));
        QComboBox wide;
        wide.setStyleSheet(styles::combo_style(true, 104));
        wide.ensurePolished();
        // min-width counts the content box: the paddings (8 + 22) and borders come on top.
        QCOMPARE(wide.minimumWidth(), 104 + 8 + 22 + 2);
    }

    void everyBuilderParses_data() {
        QTest::addColumn<StyleFn>("style");
        QTest::addColumn<WidgetFn>("widget");
        // The factories return different widget types; wrapping them in WidgetFn gives them the
        // one type that the column holds.
        const auto make = [](auto factory) { return WidgetFn(factory); };
        QTest::newRow("scroll bars") << StyleFn(styles::scrollbar_style)
                                     << make([] { return new QScrollArea; });
        QTest::newRow("tooltip") << StyleFn(styles::tooltip_style)
                                 << make([] { return new QWidget; });
        QTest::newRow("check box") << StyleFn(styles::checkbox_style)
                                   << make([] { return new QCheckBox(u"x"_s); });
        QTest::newRow("menu") << StyleFn(styles::menu_style) << make([] { return new QMenu; });
        // A builder that takes arguments needs a lambda here, because StyleFn calls it with none.
        QTest::newRow("line edit") << StyleFn([] { return styles::line_edit_style(true); })
                                   << make([] { return new QLineEdit; });
        QTest::newRow("text edit") << StyleFn(styles::text_edit_style)
                                   << make([] { return new QPlainTextEdit; });
        QTest::newRow("spin box") << StyleFn(styles::spinbox_style)
                                  << make([] { return new QSpinBox; });
    }

    void everyBuilderParses() {
        QFETCH(StyleFn, style);
        QFETCH(WidgetFn, widget);
        // The factory's widget has no parent, so the test owns it and deletes it at the end.
        std::unique_ptr<QWidget> w(widget());
        w->setStyleSheet(style());
        w->resize(200, 80);
        w->grab();  // draws every rule the widget uses; warnings fail the test
    }

    void comboBoxDrawsItsArrowAtTheTrailingEdge_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }

    void comboBoxDrawsItsArrowAtTheTrailingEdge() {
        QFETCH(Qt::LayoutDirection, direction);
        QComboBox box;
        box.setLayoutDirection(direction);
        box.setStyleSheet(styles::combo_style());
        box.resize(160, 30);
        const QImage image = box.grab().toImage();
        // The arrow is the light stroke in the 20 px drop-down, on the side the text ends.
        const auto light_pixels = [&image](int from_x) {
            int count = 0;
            for (int x = from_x; x < from_x + 20; ++x) {
                for (int y = 4; y < image.height() - 4; ++y)
                    count += image.pixelColor(x, y).lightness() > 150 ? 1 : 0;
            }
            return count;
        };
        const bool rtl = direction == Qt::RightToLeft;
        // At a width of 160 the right strip covers columns 139 to 158 and the left one 1 to 20,
        // each one pixel in from the edge. The box has no entries, so no text can add light pixels
        // on the side that must stay dark.
        QVERIFY(light_pixels(rtl ? 1 : image.width() - 21) > 4);
        QCOMPARE(light_pixels(rtl ? image.width() - 21 : 1), 0);
    }

    void assetsResolveToFiles_data() {
        QTest::addColumn<StyleFn>("style");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("check box") << StyleFn(styles::checkbox_style)
                                   << QStringList{u"check.svg"_s};
        QTest::newRow("spin box") << StyleFn(styles::spinbox_style)
                                  << QStringList{u"spin-up.svg"_s, u"spin-down.svg"_s};
        QTest::newRow("combo box") << StyleFn([] { return styles::combo_style(); })
                                   << QStringList{u"spin-down.svg"_s};
    }

    void assetsResolveToFiles() {
        QFETCH(StyleFn, style);
        QFETCH(QStringList, files);
        // Captures the path between the quotes of each url("...") in the sheet; an unquoted one
        // would not be found and the count below would differ.
        static const QRegularExpression url(u"url\\(\"([^\"]+)\"\\)"_s);
        QStringList found;
        for (const QRegularExpressionMatch& m : url.globalMatch(style()))
            found << m.captured(1);
        // The counts must agree before the loop, which uses one index for both lists. The order
        // matters as well: "spin-up.svg" has to come before "spin-down.svg".
        QCOMPARE(found.size(), files.size());
        for (int i = 0; i < files.size(); ++i) {
            QVERIFY2(found[i].endsWith(u"/assets/ui/"_s + files[i]), qPrintable(found[i]));
            // A backslash starts an escape in a style sheet, so paths must use forward slashes; a
            // relative path would depend on the directory the program was started from.
            QVERIFY2(QDir::isAbsolutePath(found[i]) && !found[i].contains(u'\\'),
                     qPrintable(found[i]));
            QVERIFY2(QFile::exists(found[i]), qPrintable(found[i]));
        }
    }

    void wheelScrollsTheAreaNotTheControl_data() {
        QTest::addColumn<ControlFn>("make");
        QTest::newRow("combo box") << ControlFn(combo);
        QTest::newRow("spin box") << ControlFn(spin);
        QTest::newRow("double spin box") << ControlFn(double_spin);
    }

    void wheelScrollsTheAreaNotTheControl() {
        QFETCH(ControlFn, make);
        QScrollArea area;
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        // The control sits 150 pixels down, inside the 300 pixel view, and the 2000 pixels below
        // it make the page tall enough to scroll.
        layout->addSpacing(150);
        QWidget* control = make(page);
        layout->addWidget(control);
        layout->addSpacing(2000);
        // The area takes ownership of the page, and the page owns the control, so all of them go
        // when `area` does.
        area.setWidget(page);
        area.setWidgetResizable(true);
        area.resize(300, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QScrollBar* bar = area.verticalScrollBar();
        // Without room to scroll, the bar could not show where the wheel turn went.
        QVERIFY(bar->maximum() > 0);
        const QString before = value_of(control);

        // The turn must be accepted somewhere while the control keeps its value; the moved scroll
        // bar then proves that the area took it.
        QVERIFY(send_wheel(control, -120));
        QCOMPARE(value_of(control), before);
        QVERIFY(bar->value() > 0);
        const int scrolled = bar->value();
        // Turning back up works only after the step down: at the top of the page the bar could not
        // move any further.
        QVERIFY(send_wheel(control, 120));
        QCOMPARE(value_of(control), before);
        QVERIFY(bar->value() < scrolled);
    }

    // The same three controls are tried, so a control added to the other test's rows is covered
    // here too.
    void wheelWithoutScrollAreaGoesToTheParent_data() { wheelScrollsTheAreaNotTheControl_data(); }

    void wheelWithoutScrollAreaGoesToTheParent() {
        QFETCH(ControlFn, make);
        WheelSink sink;
        QWidget* control = make(&sink);
        control->setGeometry(10, 10, 120, 30);
        sink.resize(200, 100);
        sink.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sink));
        const QString before = value_of(control);
        // The returned flag is not needed, since the sink counts what reaches it. Exactly one turn
        // must arrive: none would mean that the control swallowed it.
        send_wheel(control, -120);
        QCOMPARE(value_of(control), before);
        QCOMPARE(sink.wheels, 1);
    }

    void tagColorPickerEntries_data() {
        QTest::addColumn<bool>("with_none");
        QTest::newRow("with none entry") << true;
        QTest::newRow("colours only") << false;
    }

    void tagColorPickerEntries() {
        QFETCH(bool, with_none);
        TagColorPicker picker(nullptr, with_none ? std::optional<QString>(u"None"_s)
                                                 : std::nullopt);
        // The optional first entry shifts each colour down by one row.
        const int offset = with_none ? 1 : 0;
        QCOMPARE(picker.count(), 7 + offset);
        if (with_none) {
            QCOMPARE(picker.itemText(0), u"None"_s);
            // The "None" entry carries an empty string as its data, which is how it differs from
            // the colours.
            QCOMPARE(picker.itemData(0).toString(), QString());
        }
        for (int i = 0; i < 7; ++i) {
            const QString color(palette::TAG_COLORS[i]);
            // The visible text may hold isolate marks that keep the code readable in right-to-left
            // layouts, so they are removed before comparing. The entry's data must be the bare
            // code, without marks.
            QCOMPARE(picker.itemText(i + offset).remove(QChar(0x2066)).remove(QChar(0x2069)),
                     color);
            QCOMPARE(picker.itemData(i + offset).toString(), color);
            // The middle of the 18 pixel icon is sampled, away from any edge of the swatch.
            const QImage swatch = picker.itemIcon(i + offset).pixmap(18, 18).toImage();
            QCOMPARE(swatch.pixelColor(9, 9), QColor(color));
        }
    }

    void tagColorPickerSelect_data() {
        QTest::addColumn<bool>("with_none");
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("expected");
        // Each picker starts on its fourth entry.
        QTest::newRow("absent colour, none entry") << true << QString() << 0;
        QTest::newRow("empty colour, none entry") << true << u""_s << 0;
        QTest::newRow("absent colour, no none entry") << false << QString() << 3;
        QTest::newRow("lower case does not match") << true << u"#6c63ff"_s << 3;
        // This is the first tag colour, which the "None" entry moves to index 1. In the next row
        // there is no such entry, so the seventh colour keeps index 6.
        QTest::newRow("exact colour") << true << u"#6C63FF"_s << 1;
        QTest::newRow("exact colour, no none entry") << false << u"#A0A4B8"_s << 6;
        QTest::newRow("unknown colour") << false << u"#123456"_s << 3;
    }

    void tagColorPickerSelect() {
        QFETCH(bool, with_none);
        QFETCH(QString, color);
        QFETCH(int, expected);
        TagColorPicker picker(nullptr, with_none ? std::optional<QString>(u"None"_s)
                                                 : std::nullopt);
        // Index 3 is not the answer for any colour found in the rows, so an unchanged selection
        // can be told from a successful one.
        picker.setCurrentIndex(3);
        picker.select_color(color);
        QCOMPARE(picker.currentIndex(), expected);
    }

    // In right-to-left languages a colour code still reads "#FF5C7A", never "FF5C7A#": its
    // characters stand from left to right in the order they are written.
    void tagColorCodesReadLeftToRight() {
        TagColorPicker picker;
        picker.setLayoutDirection(Qt::RightToLeft);
        for (int i = 0; i < picker.count(); ++i) {
            const QString text = picker.itemText(i);
            const QString code = picker.itemData(i).toString();
            // The code is searched for inside the entry's text because marks may come before it;
            // its position, not 0, is where the check starts.
            const qsizetype start = text.indexOf(code);
            QVERIFY(start >= 0);
            QTextLayout layout(text, picker.font());
            QTextOption option;
            option.setTextDirection(picker.layoutDirection());
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            // Wide enough for the whole entry, since only this one line is examined.
            line.setLineWidth(1000);
            layout.endLayout();
            // Cursor positions between two characters of the code; the edges of the code
            // border other text and are ambiguous.
            qreal previous = -1;
            // For a code of 7 characters this visits the 6 positions between neighbours. Each must
            // lie strictly to the right of the last, so a "#" moved to the other end breaks the
            // sequence.
            for (qsizetype c = start + 1; c < start + code.size(); ++c) {
                const qreal x = line.cursorToX(int(c));
                QVERIFY2(x > previous, qPrintable(code));
                previous = x;
            }
        }
    }
};

}  // namespace test_kit_styles

QUARLO_TEST_MAIN(test_kit_styles::TestKitStyles)
#include "test_kit_styles.moc"
