/*
 * Builds the whole donation dialog in its constructor: a card with an explanatory column on the
 * left and a fixed-width column of link buttons on the right. Small helpers make the labels and
 * buttons, and each button opens its address by itself, so the window needs no slots or fields.
 * Widgets start without a parent and get one when their layout is attached to the card.
 * Translation and sizing come last, when everything is in place.
 */
#include "ui/help/donate_window.h"

#include "platform/desktop_opener.h"
#include "ui/kit/compact_dialog.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "utils/bidi_text.h"
#include "utils/build_endpoints.h"
#include "utils/constants.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// The label comes back without a parent; the layout it is added to takes care of that. The
// vertical Minimum policy lets it grow but not shrink below its size hint, and plain text keeps
// translations from being read as markup.
QLabel* donate_label(const QString& text, const QString& style, bool wrap = true) {
    auto* label = new QLabel(text);
    label->setStyleSheet(style);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

// Style sheets take whole pixels only: sizes are given in points (0.75 pt to the pixel).
QString donate_text_style(QLatin1StringView color, double px, int weight = 400) {
    // 10 px becomes "7.500pt" and 10.5 px "7.875pt", so half pixels survive. QString::number
    // writes a decimal point in every locale, as style sheets require.
    return u"color: "_s % color % u"; font-size: "_s % QString::number(px * 0.75, 'f', 3) % u"pt; font-weight: "_s %
           QString::number(weight) % u';';
}

// Takes a complete style sheet, since the links differ in more than colour. Like donate_label, it
// returns a widget that still needs a layout to own it.
QPushButton* donate_link(const QString& text, const QString& url, const QString& style, int height) {
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(height);
    button->setStyleSheet(style);
    // The address is captured by copy because the reference is gone by the time of a click. With
    // the button as context, the connection ends with the button.
    QObject::connect(button, &QPushButton::clicked, button, [url] { desktop_opener().open(QUrl(url)); });
    return button;
}

}  // namespace

DonateWindow::DonateWindow(QWidget* parent) : QDialog(parent) {
    // The style sheet below selects by this name, as it does for "donateCard" and "donateRule";
    // renaming one side alone silently drops the styling.
    setObjectName(u"donateWindow"_s);
    setWindowTitle(i18n::get(u"donate.window_title"_s, {{u"app"_s, QString::fromUtf8(APP_NAME)}}));
    // Without the icon file no icon is set here, and Qt falls back to the application's.
    if (const QString icon = paths::icon_window(); QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    // Changing window flags hides a window that is already visible, so this belongs in the
    // constructor, before the first show.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    // A dynamic property is found by its exact name; a misspelling gives no error on either side.
    setProperty("skipGeometryPersistence", true);
    // The sheet is inherited by the child widgets, so labels are made transparent to let the
    // card's background through. Each link button adds a sheet of its own.
    setStyleSheet(u"QDialog#donateWindow { background: "_s % BG % u"; color: "_s % TEXT % u"; "_s %
                  styles::family_rule() %
                  u" }\n"
                  u"QLabel { background: transparent; }\n"
                  u"QFrame#donateCard { background: "_s %
                  BG_CARD % u"; border: 1px solid "_s % BORDER % u"; border-radius: 8px; }\n"
                  u"QFrame#donateRule { background: "_s %
                  BORDER % u"; border: none; }"_s);

    // Created on `this`, so the dialog owns the layout and, through it, the card and everything
    // placed in the card.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 18, 20, 18);
    auto* card = new QFrame;
    card->setObjectName(u"donateCard"_s);
    outer->addWidget(card);
    auto* columns = new QHBoxLayout(card);
    // The card's layout adds no margin or gap; each column brings its own padding.
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    // Has no parent until addLayout() below; the widgets collected in it are given to the card at
    // that point.
    auto* left = new QVBoxLayout;
    left->setContentsMargins(26, 22, 24, 18);
    left->setSpacing(9);
    left->addWidget(donate_label(i18n::get(u"donate.kicker"_s), donate_text_style(GREEN, 10, 800)));
    left->addWidget(donate_label(i18n::get(u"donate.title"_s), donate_text_style(TEXT, 21, 800)));
    left->addWidget(donate_label(i18n::get(u"donate.body"_s), donate_text_style(TEXT_DIM, 11)));
    auto* rule = new QFrame;
    rule->setObjectName(u"donateRule"_s);
    rule->setFixedHeight(1);
    left->addWidget(rule);
    left->addWidget(donate_label(i18n::get(u"donate.detail_title"_s), donate_text_style(TEXT, 12, 800)));
    // The three points become one label, with an empty line between them from the double line
    // break.
    const QStringList details{u"- "_s + i18n::get(u"donate.detail_dev"_s), u"- "_s + i18n::get(u"donate.detail_release"_s),
                              u"- "_s + i18n::get(u"donate.detail_care"_s)};
    left->addWidget(donate_label(details.join(u"\n\n"_s), donate_text_style(TEXT_DIM, 10.5)));
    left->addWidget(donate_label(i18n::get(u"donate.note"_s), donate_text_style(TEXT_DIM, 10)));
    // Takes up spare height, so the texts stay together at the top when the right column is
    // taller.
    left->addStretch(1);
    // Stretch 1 gives this column all the width the fixed right one leaves.
    columns->addLayout(left, 1);

    // A widget rather than a bare layout, because only a widget can be given a fixed width. Of its
    // 290 px the side margins take 40, which leaves 250 for texts and buttons.
    auto* right_box = new QWidget;
    right_box->setFixedWidth(290);
    auto* right = new QVBoxLayout(right_box);
    right->setContentsMargins(20, 24, 20, 18);
    right->setSpacing(9);
    right->addWidget(donate_label(i18n::get(u"donate.choice_title"_s), donate_text_style(TEXT, 15, 800)));
    right->addWidget(donate_label(i18n::get(u"donate.choice_note"_s), donate_text_style(TEXT_DIM, 10)));
    right->addSpacing(4);
    // Shared by the two large buttons so that they match in shape and text size; only colours,
    // border and weight differ.
    const QString link_base = u"border-radius: 7px; font-size: 13px; padding: 0 12px;"_s;
    right->addWidget(donate_link(
        i18n::get(u"donate.buy_me_a_coffee"_s), QString::fromLatin1(DONATION_SERVICE_URL),
        u"QPushButton { background: "_s % ACCENT % u"; color: white; border: none; font-weight: 800; "_s % link_base %
            u" }\nQPushButton:hover { background: #7D75FF; }\nQPushButton:pressed { background: "_s % ACCENT_DIM % u"; }"_s,
        42));
    // Has a border in the normal state as well, so hovering changes its colour without moving the
    // text.
    right->addWidget(donate_link(
        i18n::get(u"donate.donate_me"_s), QString::fromLatin1(DONATE_URL),
        u"QPushButton { background: "_s % BG % u"; color: "_s % TEXT % u"; border: 1px solid "_s % BORDER %
            u"; font-weight: 700; "_s % link_base % u" }\nQPushButton:hover { background: "_s % BG_HOVER %
            u"; border: 1px solid "_s % ACCENT % u"; }\nQPushButton:pressed { background: "_s % BG_CARD % u"; }"_s,
        42));
    right->addWidget(donate_label(i18n::get(u"donate.footer"_s), donate_text_style(TEXT_DIM, 9.5)));
    // A smaller link, 28 px high against 42. The handle passes through ltr_run before it enters
    // the translated sentence, which may run right to left.
    auto* follow = donate_link(
        i18n::get(u"donate.follow_x"_s, {{u"handle"_s, ltr_run(QString::fromLatin1(SOCIAL_X_HANDLE))}}),
        QString::fromLatin1(SOCIAL_X_URL),
        u"QPushButton { background: transparent; color: "_s % TEXT_DIM % u"; border: 1px solid "_s % BORDER %
            u"; border-radius: 6px; font-size: 10px; font-weight: 700; padding: 0 10px; text-align: left; }\n"
            u"QPushButton:hover { background: "_s % BG_HOVER % u"; color: "_s % TEXT % u"; border: 1px solid "_s %
            ACCENT % u"; }"_s,
        28);
    right->addWidget(follow);
    // The same spare-height trick as in the left column.
    right->addStretch(1);
    columns->addWidget(right_box);

    // This call and the next take the finished dialog; a widget added after them would miss both.
    qt_i18n::translate_labels(this);
    lock_dialog_to_content(this, DialogFit{720, 760, 820, true});
}

}  // namespace quarlo
