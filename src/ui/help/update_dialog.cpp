/*
 * Tells the user about a newer version and hands back the answer as a string. prompt_update runs
 * an UpdateDialog and returns its choice, which starts as "later" and changes when Skip or Update
 * is clicked. The constructor builds the heading, the version text, a card naming where the update
 * opens and the button row, using local helpers for labels and buttons. Nothing is opened or
 * stored here; that is left to the caller.
 */
#include "ui/help/update_dialog.h"

#include "ui/kit/compact_dialog.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/bidi_text.h"
#include "utils/constants.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// `border` is a whole CSS value, such as "none". On hover a transparent button takes BG_HOVER and
// TEXT, while a filled one keeps its background with white text, so the ACCENT button looks the
// same under the pointer.
QString update_button_style(QLatin1StringView background, QLatin1StringView color, const QString& border) {
    const bool transparent = background == QLatin1StringView("transparent");
    return u"QPushButton { background: "_s % background % u"; color: "_s % color % u"; border: "_s % border %
           u"; border-radius: 7px; padding: 0 14px; font-size: 12px; font-weight: 700; font-family: \""_s %
           styles::interface_font_family() % u"\", sans-serif; }\n"
           u"QPushButton:hover { background: "_s %
           (transparent ? BG_HOVER : background) % u"; color: "_s % (transparent ? TEXT : QLatin1StringView("#FFFFFF")) %
           u"; }"_s;
}

QPushButton* update_button(const QString& text, const QString& style, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Comes before the width is measured, since the font and the 14 px side padding set here count
    // towards the size hint.
    button->setStyleSheet(style);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(34);
    // Long translations widen the dialog rather than cut the button's text.
    button->setMinimumWidth(button->sizeHint().width());
    return button;
}

QLabel* update_label(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // The version comes from the network: never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

}  // namespace

UpdateDialog::UpdateDialog(const UpdateCheckResult& result, QWidget* parent) : QDialog(parent) {
    setWindowTitle(i18n::literal(u"Update Available"_s));
    if (const QString icon = paths::icon_window(); QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    const QString family = u"font-family: \""_s % styles::interface_font_family() % u"\", sans-serif;"_s;
    // Rules with an object name win over the plain QLabel rule, so the body is TEXT_DIM while
    // heading and destination keep TEXT.
    setStyleSheet(u"QDialog { background: "_s % BG % u"; color: "_s % TEXT % u"; "_s % family %
                  u" }\n"
                  u"QLabel { background: transparent; color: "_s %
                  TEXT % u"; "_s % family %
                  u" }\n"
                  u"QLabel#quarloUpdateHeading { font-size: 15px; font-weight: 800; }\n"
                  u"QLabel#quarloUpdateBody { color: "_s %
                  TEXT_DIM %
                  u"; font-size: 12px; }\n"
                  u"QFrame#quarloUpdateDestinationCard { background: "_s %
                  BG_CARD % u"; border: 1px solid "_s % BORDER %
                  u"; border-radius: 8px; }\n"
                  u"QLabel#quarloUpdateDestination { font-size: 11px; }"_s);
    setMinimumWidth(420);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(12);
    layout->addWidget(update_label(i18n::literal(u"Update Available"_s), u"quarloUpdateHeading"_s, this));

    // The line breaks hold because update_label shows plain text: a blank line after the sentence,
    // then one line per version, such as "Current Version: 1.2" above "Latest Version: 1.3".
    const QString body = i18n::literal(u"A newer version of Quarlo Clipboard is available."_s) % u"\n\n"_s %
                         i18n::literal(u"Current Version"_s) % u": "_s % ltr_run(result.current_version) % u"\n"_s %
                         i18n::literal(u"Latest Version"_s) % u": "_s % ltr_run(result.latest_version);
    layout->addWidget(update_label(body, u"quarloUpdateBody"_s, this));

    auto* card = new QFrame(this);
    card->setObjectName(u"quarloUpdateDestinationCard"_s);
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(12, 9, 12, 9);
    // A channel other than "store", even an empty one, reads as Website. This sets only the
    // wording; UpdatePrompt gets the page from the same field.
    const QString through =
        i18n::literal(result.channel == QLatin1String("store") ? u"Microsoft Store"_s : u"Website"_s);
    card_layout->addWidget(update_label(i18n::literal(u"The update will open through"_s) % u" "_s % through % u"."_s,
                                        u"quarloUpdateDestination"_s, card));
    layout->addWidget(card);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addStretch();
    const QString ghost = update_button_style(QLatin1StringView("transparent"), TEXT_DIM, u"1px solid "_s % BORDER);
    QPushButton* skip = update_button(i18n::literal(u"Skip This Version"_s), ghost, u"quarloUpdateSkip"_s, this);
    QPushButton* later = update_button(i18n::literal(u"Remind Me Later"_s), ghost, u"quarloUpdateLater"_s, this);
    QPushButton* update = update_button(i18n::literal(u"Update"_s),
                                        update_button_style(ACCENT, QLatin1StringView("#FFFFFF"), u"none"_s),
                                        u"quarloUpdateNow"_s, this);
    // Return presses Update unless another button has the focus.
    update->setDefault(true);
    row->addWidget(skip);
    row->addWidget(later);
    row->addWidget(update);
    layout->addLayout(row);

    // Skip and Update both accept, so the result code cannot tell them apart; choice does, and is
    // set before the dialog ends.
    connect(skip, &QPushButton::clicked, this, [this] {
        choice = u"skip"_s;
        accept();
    });
    connect(update, &QPushButton::clicked, this, [this] {
        choice = u"update"_s;
        accept();
    });
    // Rejecting leaves choice at its initial "later".
    connect(later, &QPushButton::clicked, this, &QDialog::reject);

    // Comes last, once all labels and buttons are in the layout to be fitted.
    lock_dialog_to_content(this, DialogFit{420, 520, 620, true});
}

// exec waits in a nested event loop, so other events are still handled while the dialog is up.
QString prompt_update(QWidget* parent, const UpdateCheckResult& result) {
    UpdateDialog dialog(result, parent);
    dialog.exec();
    return dialog.choice;
}

}  // namespace quarlo
