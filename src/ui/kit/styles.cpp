/*
 * Builds Qt style-sheet text from the palette's colours, a few fixed ones and the font chosen for
 * the interface language. font_rule() joins family_rule() with a size and, when one is given,
 * weight_rule(); both rules start from interface_font_family(), and drawn_weight() adapts the
 * weight to that face. Two unlocked hashes remember the family per language and the heaviest style
 * per family for the life of the process. The language is read on each call, so a sheet already
 * applied keeps its old face until it is built and set again.
 */
#include "ui/kit/styles.h"

#include "ui/kit/installed_families.h"
#include "ui/kit/palette.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QHash>

#include <algorithm>

namespace quarlo::styles {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// The usual face when installed for the language, else fontconfig's choice among the installed
// ones: Qt warns "OpenType support missing" each time a face without Devanagari is asked to
// shape it, and a fixed-pitch or bold-less face sets rows like a terminal.
QString find_family(const QString& language) {
    QList<InstalledFamily> ranked = ranked_families(language);
    // A name Qt's own database does not know would be drawn in some substitute face. Removing
    // keeps the order, so best_family() still sees the ranking as it came.
    ranked.removeIf([](const InstalledFamily& family) { return !QFontDatabase::hasFamily(family.name); });
    return best_family(ranked, u"Segoe UI"_s);
}

// Each part ends with a semicolon, so callers can append declarations straight after it.
// font_rule(11) writes no weight at all, which leaves the control the one it already has.
QString font_rule(int px, int weight = 0) {
    QString rule = family_rule() % u" font-size: "_s % QString::number(px) % u"px;"_s;
    if (weight > 0)
        rule += u' ' % weight_rule(weight);
    return rule;
}

// Style sheets need absolute paths with forward slashes.
QString asset_url(const QString& name) {
    // QDir only rewrites the text of the path here; the file is neither opened nor required to
    // exist.
    const QString path = paths::resource_path({u"assets"_s, u"ui"_s, name});
    return u"url(\""_s % QDir::fromNativeSeparators(QDir(path).absolutePath()) % u"\")"_s;
}

}  // namespace

QString interface_font_family() {
    return font_family_for(i18n::current_language());
}

QString font_family_for(const QString& language) {
    // Ranking the installed families is done once per language; a font installed later goes
    // unnoticed for a language already asked.
    static QHash<QString, QString> chosen;
    const auto found = chosen.constFind(language);
    if (found != chosen.cend())
        return *found;
    return *chosen.insert(language, find_family(language));
}

// For a face whose heaviest style is 400, a request for 600 finds 400 < 600 and becomes 700; with
// a 700 style present, 600 is returned as it stands. A family with no listed styles counts as 0
// and gets 700 too.
int drawn_weight(const QString& family, int weight) {
    // Normal and lighter need no emboldening, and Bold and heavier already reach the fallback's
    // weight, so these skip the font database.
    if (weight <= QFont::Normal || weight >= QFont::Bold)
        return weight;
    static QHash<QString, int> heaviest;
    auto found = heaviest.constFind(family);
    if (found == heaviest.cend()) {
        int most = 0;
        for (const QString& style : QFontDatabase::styles(family))
            most = std::max(most, QFontDatabase::weight(family, style));
        found = heaviest.insert(family, most);
    }
    return *found >= weight ? weight : int(QFont::Bold);
}

QString family_rule() {
    return u"font-family: \""_s % interface_font_family() % u"\", sans-serif;"_s;
}

// The number written can differ from the one passed, see drawn_weight().
QString weight_rule(int weight) {
    return u"font-weight: "_s % QString::number(drawn_weight(interface_font_family(), weight)) % u';';
}

// A type selector also matches subclasses, so the first rule reaches windows derived from QDialog;
// a window of another base gets only the label rule.
QString window_base_style() {
    return u"QDialog { background: "_s % BG % u"; color: "_s % TEXT % u"; "_s % family_rule() %
           u" }\n"
           u"QLabel { background: transparent; color: "_s % TEXT % u"; "_s % family_rule() %
           u" }\n"_s;
}

// Of two equally specific rules that both match, Qt applies the later one, so the order of the
// state rules counts and the disabled one stays last.
QString btn_primary() {
    return u"QPushButton { background: "_s % ACCENT %
           u"; color: white; border: none; border-radius: 7px; padding: 4px 14px; "_s %
           font_rule(12, 700) %
           u" }\n"
           u"QPushButton:hover { background: #7D75FF; }\n"
           u"QPushButton:pressed { background: "_s % ACCENT_DIM %
           u"; }\n"
           u"QPushButton:focus { border: none; background: #817AFF; }\n"
           u"QPushButton:disabled { background: "_s % BORDER % u"; color: "_s % TEXT_DIM %
           u"; }\n"_s;
}

// The states change only the colour of the 1px border, never its width, so the button keeps its
// size and its text does not move.
QString btn_ghost() {
    return u"QPushButton { background: transparent; color: "_s % TEXT_DIM %
           u"; border: 1px solid "_s % BORDER %
           u"; border-radius: 7px; padding: 4px 14px; "_s % font_rule(12, 600) %
           u" }\n"
           u"QPushButton:hover { background: "_s % BG_HOVER % u"; color: "_s % TEXT %
           u"; border-color: "_s % ACCENT_DIM %
           u"; }\n"
           u"QPushButton:pressed { background: "_s % BG_CARD %
           u"; }\n"
           u"QPushButton:focus { border-color: #B4AFFF; color: "_s % TEXT %
           u"; }\n"
           u"QPushButton:disabled { background: transparent; color: "_s % TEXT_GROUP %
           u"; border-color: "_s % BORDER % u"; }\n"_s;
}

// Focus changes the border colour alone, so a focused button still shows its hover and pressed
// backgrounds.
QString btn_danger() {
    return u"QPushButton { background: "_s % RED_DIM % u"; color: #FFB3B3; border: 1px solid "_s %
           RED % u"; border-radius: 7px; padding: 4px 14px; "_s % font_rule(12, 700) %
           u" }\n"
           u"QPushButton:hover { background: "_s % RED %
           u"; color: white; }\n"
           u"QPushButton:pressed { background: #CC3333; color: white; }\n"
           u"QPushButton:focus { border-color: #FFB3B3; }\n"
           u"QPushButton:disabled { background: "_s % BG_CARD % u"; color: "_s % TEXT_GROUP %
           u"; border-color: "_s % BORDER % u"; }\n"_s;
}

// Size 26 gives minimums of "26px"; they are lower bounds, so a layout may still stretch the
// button. No family is named, so the face is the one the widget already has.
QString btn_icon(int size) {
    const QString px = QString::number(size) + u"px"_s;
    return u"QPushButton { background: transparent; color: "_s % TEXT_DIM %
           u"; border: none; border-radius: 6px; font-size: 14px; min-width: "_s % px %
           u"; min-height: "_s % px %
           u"; }\n"
           u"QPushButton:hover { background: "_s % BG_HOVER % u"; color: "_s % TEXT %
           u"; }\n"
           u"QPushButton:pressed { background: "_s % ACCENT %
           u"; color: white; }\n"
           u"QPushButton:focus { border: none; background: "_s % BG_HOVER % u"; color: "_s %
           TEXT % u"; }\n"_s;
}

// The 8px bar less its 1px side margins leaves a 6px handle, which the 3px radius rounds fully.
// The 34px minimum keeps the handle easy to grab in a long list, and the zero-height line buttons
// remove the arrows.
QString scrollbar_style() {
    return u"QScrollArea { background: transparent; border: none; }\n"
           u"QAbstractScrollArea { background: transparent; border: none; }\n"
           u"QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px; }\n"
           u"QScrollBar::handle:vertical { background: #4A467D; border-radius: 3px; "
           u"min-height: 34px; }\n"
           u"QScrollBar::handle:vertical:hover { background: "_s % ACCENT %
           u"; }\n"
           u"QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }\n"
           u"QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical "
           u"{ background: transparent; }\n"_s;
}

// The scroll-bar part has to come first: its QAbstractScrollArea rule matches a QListView too, and
// the later rule must win. The border is transparent rather than absent, so focus recolours it
// without shifting the items.
QString item_list_style() {
    return scrollbar_style() +
           u"QListView { background: #0F1117; border: 1px solid transparent; border-radius: 6px; }\n"
           u"QListView:focus { border-color: "_s % ACCENT % u"; }\n"_s;
}

QString tooltip_style() {
    return u"QToolTip { background-color: "_s % BG_CARD % u"; color: "_s % TEXT %
           u"; border: 1px solid "_s % ACCENT_DIM % u"; padding: 5px 8px; "_s % font_rule(11) %
           u" }\n"_s;
}

// A ticked box under the pointer matches both the hover and the checked rule; the checked one
// stands later, so the accent fill stays.
QString checkbox_style() {
    return u"QCheckBox { color: "_s % TEXT %
           u"; spacing: 8px; background: transparent; }\n"
           u"QCheckBox::indicator { width: 16px; height: 16px; border: 1px solid "_s % BORDER %
           u"; border-radius: 4px; background: "_s % BG %
           u"; }\n"
           u"QCheckBox::indicator:hover { border-color: "_s % ACCENT % u"; background: "_s %
           BG_HOVER %
           u"; }\n"
           u"QCheckBox::indicator:checked { border-color: "_s % ACCENT % u"; background: "_s %
           ACCENT % u"; image: "_s % asset_url(u"check.svg"_s) %
           u"; }\n"
           u"QCheckBox:focus { color: white; }\n"
           u"QCheckBox:disabled { color: "_s % TEXT_GROUP % u"; }\n"_s;
}

// QListView is a bare type selector, so on a container this sheet restyles the list views inside
// it as well. A highlighted disabled entry gets the accent background but keeps its dim text, as
// the disabled rule follows the selected one.
QString menu_style() {
    return u"QMenu, QListView { background: "_s % BG_CARD % u"; color: "_s % TEXT %
           u"; border: 1px solid "_s % BORDER % u"; border-radius: 8px; padding: 4px; "_s %
           font_rule(12, 400) %
           u" }\n"
           u"QMenu::item, QListView::item { padding: 6px 12px; border-radius: 5px; "
           u"min-height: 18px; }\n"
           u"QMenu::item:selected, QListView::item:selected { background: "_s % ACCENT %
           u"; color: white; }\n"
           u"QMenu::item:disabled { color: "_s % TEXT_GROUP %
           u"; }\n"
           u"QMenu::separator { height: 1px; background: "_s % BORDER %
           u"; margin: 3px 8px; }\n"_s;
}

// combo_style(true, 104) gives 10px text and " min-width: 104px;", while a width of 0 leaves that
// rule empty. Bold is written directly because drawn_weight() returns 700 unchanged for any face.
QString combo_style(bool compact, int min_width) {
    const QString min_rule =
        min_width != 0 ? u" min-width: "_s % QString::number(min_width) % u"px;"_s : QString();
    return u"QComboBox { background: "_s % BG_CARD % u"; color: "_s % TEXT %
           u"; border: 1px solid "_s % BORDER %
           u"; border-radius: 7px; padding-left: 8px; padding-right: 22px;"_s % min_rule %
           u" font-size: "_s % (compact ? u"10"_s : u"12"_s) %
           u"px; font-weight: bold; }\n"
           u"QComboBox:hover { background: "_s % BG_HOVER % u"; border-color: "_s % ACCENT_DIM %
           u"; }\n"
           u"QComboBox:focus { border-color: "_s % ACCENT %
           u"; }\n"
           u"QComboBox::drop-down { border: none; width: 20px; }\n"
           u"QComboBox::down-arrow { image: "_s %
           asset_url(u"spin-down.svg"_s) % u"; width: 12px; height: 8px; }\n"
           u"QComboBox QAbstractItemView { background: "_s % BG_CARD % u"; color: "_s % TEXT %
           u"; selection-background-color: "_s % ACCENT %
           u"; selection-color: white; border: 1px solid "_s % BORDER %
           u"; outline: none; }\n"
           u"QComboBox QAbstractItemView::item { min-height: 24px; padding: 3px 8px; }\n"
           u"QComboBox QAbstractItemView::item:hover { background: "_s % BG_HOVER %
           u"; color: "_s % TEXT %
           u"; }\n"
           u"QComboBox QAbstractItemView::item:selected { background: "_s % ACCENT %
           u"; color: white; }\n"_s;
}

// Qt 6.4 style sheets know no placeholder colour; set_placeholder_text() sets it through the
// palette instead.
QString line_edit_style(bool compact) {
    // The compact form shrinks padding and text together: 4px 8px with 11px text instead of 6px
    // 10px with 12px.
    return u"QLineEdit { background: "_s % BG_CARD % u"; color: "_s % TEXT %
           u"; border: 1px solid "_s % BORDER % u"; border-radius: 7px; padding: "_s %
           (compact ? u"4px 8px"_s : u"6px 10px"_s) % u"; "_s % font_rule(compact ? 11 : 12) %
           u" selection-background-color: "_s % ACCENT %
           u"; selection-color: white; }\n"
           u"QLineEdit:hover { border-color: "_s % ACCENT_DIM %
           u"; }\n"
           u"QLineEdit:focus { border-color: "_s % ACCENT % u"; }\n"_s;
}

// Both classes are named in each rule because neither derives from the other.
QString text_edit_style() {
    return u"QPlainTextEdit, QTextEdit { background: "_s % BG_CARD % u"; color: "_s % TEXT %
           u"; border: 1px solid "_s % BORDER % u"; border-radius: 7px; padding: 8px 10px; "_s %
           font_rule(12) % u" selection-background-color: "_s % ACCENT %
           u"; selection-color: white; }\n"
           u"QPlainTextEdit:hover, QTextEdit:hover { border-color: "_s % ACCENT_DIM %
           u"; }\n"
           u"QPlainTextEdit:focus, QTextEdit:focus { border-color: "_s % ACCENT % u"; }\n"_s;
}

// The 29px right padding keeps the number clear of the 21px button column. The buttons' 6px
// corners follow the inside of the box's 7px corner, less its 1px border. Once the buttons are
// styled Qt stops drawing its own arrows, hence the two images.
QString spinbox_style() {
    return u"QSpinBox, QDoubleSpinBox { background: "_s % BG_CARD % u"; color: "_s % TEXT %
           u"; border: 1px solid "_s % BORDER %
           u"; border-radius: 7px; padding: 5px 29px 5px 9px; min-width: 58px; "_s %
           font_rule(12, 600) % u" selection-background-color: "_s % ACCENT %
           u"; selection-color: white; }\n"
           u"QSpinBox:hover, QDoubleSpinBox:hover { border-color: "_s % ACCENT_DIM %
           u"; }\n"
           u"QSpinBox:focus, QDoubleSpinBox:focus { border-color: "_s % ACCENT %
           u"; }\n"
           u"QSpinBox:disabled, QDoubleSpinBox:disabled { color: "_s % TEXT_DIM %
           u"; background: "_s % BG_GROUP %
           u"; }\n"
           u"QSpinBox::up-button, QDoubleSpinBox::up-button, QSpinBox::down-button, "
           u"QDoubleSpinBox::down-button { subcontrol-origin: border; background: "_s %
           BG_HOVER % u"; border-left: 1px solid "_s % BORDER %
           u"; width: 21px; }\n"
           u"QSpinBox::up-button, QDoubleSpinBox::up-button { subcontrol-position: top right; "
           u"border-top-right-radius: 6px; }\n"
           u"QSpinBox::down-button, QDoubleSpinBox::down-button { subcontrol-position: "
           u"bottom right; border-bottom-right-radius: 6px; }\n"
           u"QSpinBox::up-button:hover, QDoubleSpinBox::up-button:hover, "
           u"QSpinBox::down-button:hover, QDoubleSpinBox::down-button:hover { background: "_s %
           ACCENT_DIM %
           u"; }\n"
           u"QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { image: "_s %
           asset_url(u"spin-up.svg"_s) %
           u"; width: 12px; height: 8px; }\n"
           u"QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { image: "_s %
           asset_url(u"spin-down.svg"_s) % u"; width: 12px; height: 8px; }\n"_s;
}

}  // namespace quarlo::styles
