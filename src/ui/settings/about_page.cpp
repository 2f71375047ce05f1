/*
 * Builds the page as a single card, a rich text block above a separator and a plain contact line
 * below it, and returns that card without keeping a pointer to it.
 */
#include "ui/settings/about_page.h"

#include "ui/kit/palette.h"
#include "ui/settings/settings_styles.h"
#include "utils/bidi_text.h"
#include "utils/constants.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QWidget>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// The maker's web domain, named on the About page.
constexpr char MAKER_DOMAIN[] = "quarlo.app";

}  // namespace

QWidget* AboutPage::build() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, u"About"_s, 10);
    // A rich text block takes its direction from its first letters, here the Latin name.
    const QString lines =
        u"<div dir=\""_s % (window()->isRightToLeft() ? u"rtl"_s : u"ltr"_s) % u"\"><b>"_s %
        QString::fromUtf8(APP_NAME).toHtmlEscaped() % u"</b>&nbsp;&nbsp;"_s %
        ltr_run(u"v"_s % QString::fromLatin1(APP_VERSION)) % u"<br>"_s %
        i18n::literal(u"Quarlo Clipboard Manager - offline clipboard manager for your desktop."_s).toHtmlEscaped() %
        u"<br>"_s % i18n::literal(u"Made with care by the Quarlo team, for everyone who copies a lot."_s).toHtmlEscaped() %
        u"</div>"_s;
    QLabel* about = settings_ui::text_label(lines, QString(TEXT_DIM), 11);
    about->setObjectName(u"settingsAboutText"_s);
    // The markup needs rich text, which is why the name and the translated sentences are escaped
    // above: an ampersand in a translation then shows as itself.
    about->setTextFormat(Qt::RichText);
    layout->addWidget(about);
    layout->addWidget(settings_ui::separator_line());
    const QString dot = u"  \u00B7  "_s;
    // Each part is its own left-to-right run, so in a right-to-left window the characters of an
    // address keep their order.
    QLabel* contact = settings_ui::text_label(ltr_run(QString::fromLatin1(MAKER_DOMAIN)) % dot %
                                                  ltr_run(QString::fromLatin1(CONTACT_EMAIL)) % dot %
                                                  ltr_run(QString::fromLatin1(SOCIAL_X_HANDLE)),
                                              QString(TEXT_DIM), 10);
    // Set explicitly so that Qt does not guess the format from the content.
    contact->setTextFormat(Qt::PlainText);
    layout->addWidget(contact);
    return card;
}

}  // namespace quarlo
