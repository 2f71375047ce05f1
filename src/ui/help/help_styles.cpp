/*
 * Builds style-sheet text for the help window from the palette's colours. The results are plain
 * strings that callers set on a widget or join into a longer sheet.
 */
#include "ui/help/help_styles.h"

#include "ui/kit/palette.h"
#include "ui/kit/styles.h"

#include <QGuiApplication>
#include <QScreen>

namespace quarlo::help_styles {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

// Pixels become points at 72 per inch: 11.5 px at 96 dpi gives 8.625pt. Without a screen, 96 dpi
// is assumed.
QString font_size(double px) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return u"font-size: "_s % QString::number(px * 72.0 / dpi, 'f', 3) % u"pt;"_s;
}

// The first rule paints every QWidget, so containers that should show the card behind them are
// made transparent by object name; renaming one brings its background back.
QString window_style() {
    return u"QDialog#HelpWindow, QWidget { background: "_s % BG % u"; color: "_s % TEXT % u"; "_s %
           styles::family_rule() %
           u" }\n"
           u"QLabel { background: transparent; border: none; }\n"
           u"QWidget#helpContent, QWidget#helpTopicContent, QWidget#helpBadges { background: transparent; }\n"
           u"QFrame#helpCard { background: "_s %
           BG_CARD %
           u"; border-radius: 12px; }\n"
           u"QFrame#helpNavigation { background: "_s %
           BG_CARD %
           u"; border-radius: 10px; }\n"
           u"QLineEdit#helpSearch { background: "_s %
           BG % u"; color: "_s % TEXT % u"; border: 1px solid "_s % BORDER %
           u"; border-radius: 6px; padding: 5px 8px; selection-background-color: "_s % ACCENT %
           u"; }\n"
           u"QLineEdit#helpSearch:focus { border-color: "_s %
           ACCENT % u"; }\n"_s % styles::scrollbar_style();
}

}  // namespace quarlo::help_styles
