/*
 * Builds a card with one button per available language and carries out a switch. load() copies the
 * running language into language_, which build() uses to style the current button and
 * change_language() uses to ignore a click on it, so load() has to come before build(). A
 * confirmed choice is stored first and then put into effect by restarting the program with an
 * argument that leads back to this page.
 */
#include "ui/settings/language_page.h"

#include "platform/process_launcher.h"
#include "ui/kit/palette.h"
#include "ui/settings/settings_styles.h"
#include "utils/bidi_text.h"
#include "utils/config_manager.h"
#include "utils/constants.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

void LanguagePage::load() {
    language_ = i18n::current_language();
}

QWidget* LanguagePage::build() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, u"Languages"_s, 10);
    layout->addWidget(settings_ui::text_label(
        i18n::literal(u"Choose the language used by Quarlo Clipboard. The app will restart to apply the change everywhere."_s),
        QString(TEXT_DIM), 11));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const QList<LanguageInfo>& languages = i18n::available_languages();
    for (qsizetype i = 0; i < languages.size(); ++i) {
        const LanguageInfo& language = languages[i];
        // The English name keeps its brackets in place in a right-to-left window.
        auto* button = new QPushButton(language.native_name + u'\n' + ltr_run(language.name));
        button->setObjectName(u"settingsLanguage_"_s + language.code);
        button->setFixedHeight(54);
        button->setMinimumWidth(0);
        // With the Ignored policy and no minimum width, a button's text has no say in its width,
        // so a long language name cannot widen its column.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(settings_ui::language_btn_style(language.code, language.code == language_));
        const QString code = language.code;
        connect(button, &QPushButton::clicked, this, [this, code] { change_language(code); });
        // Fills two columns row by row: index 3 goes to row 1, column 1, and an odd last entry
        // leaves the right cell empty.
        grid->addWidget(button, int(i / 2), int(i % 2));
    }
    layout->addLayout(grid);
    layout->addWidget(settings_ui::text_label(
        i18n::literal(u"English remains the default fallback if a locale file is missing."_s), QString(TEXT_DIM), 10, true));
    return card;
}

void LanguagePage::change_language(const QString& code) {
    if (code == language_)
        return;
    const QString name = i18n::language_name(code, true);
    if (!msg_confirm(i18n::get(u"language.change_title"_s),
                     i18n::get(u"language.change_body"_s, {{u"language"_s, name}})))
        return;
    settings_.set(keys::LANGUAGE, code);
    // The user comes back where they were: on this page, now in the new language.
    restart_application({QString::fromLatin1(SHOW_LANGUAGE_SETTINGS_ARGUMENT)});
}

void LanguagePage::restart_application(const QStringList& arguments) {
    // A set callback takes over the whole restart; the launch and exit below are only for a page
    // without one.
    if (callbacks_.on_restart_requested) {
        callbacks_.on_restart_requested(arguments);
        return;
    }
    try {
        launch_windowed(*services_.launcher, arguments);
    } catch (const std::exception& e) {
        qCWarning(lcSettings, "Restart failed: %s", e.what());
    }
    // exit() only tells the event loop to end, so control still returns through change_language()
    // first.
    QCoreApplication::exit(0);
}

}  // namespace quarlo
