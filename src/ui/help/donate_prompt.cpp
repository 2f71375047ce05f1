/*
 * Fills a reminder card with translated texts, shows it, and opens the donation page if its
 * primary button was pressed.
 */
#include "ui/help/donate_prompt.h"

#include "platform/desktop_opener.h"
#include "ui/help/reminder_dialog.h"
#include "ui/kit/palette.h"
#include "utils/build_endpoints.h"
#include "utils/translator.h"

#include <QUrl>

#include <memory>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

// The texts are looked up when the card is made, so each new card takes the translations in force
// at that moment.
ReminderDialog* create_donate_reminder(QWidget* parent) {
    ReminderDialog::Texts texts;
    texts.window_title = i18n::get(u"donate_prompt.window_title"_s);
    texts.kicker = i18n::get(u"donate.kicker"_s);
    texts.title = i18n::get(u"donate_prompt.title"_s);
    texts.body = i18n::get(u"donate_prompt.body"_s);
    texts.later_text = i18n::get(u"donate_prompt.later"_s);
    texts.primary_text = i18n::get(u"donate_prompt.open"_s);
    return new ReminderDialog(texts, QString(palette::ACCENT), QString(), parent);
}

// The result tells only whether the button was pressed; whether the page could be opened is not
// passed on.
bool prompt_donate_reminder(QWidget* parent) {
    // The card is deleted on return even when it has a parent; a deleted child leaves its parent's
    // list, so it is not deleted twice.
    std::unique_ptr<ReminderDialog> dialog(create_donate_reminder(parent));
    dialog->exec_centered();
    // Read after the dialog has run and while it still exists, since the flag lives in the card.
    const bool pressed = dialog->primary_clicked;
    if (pressed)
        desktop_opener().open(QUrl(QString::fromLatin1(DONATE_URL)));
    return pressed;
}

}  // namespace quarlo
