/*
 * Builds the banner hidden, lets it appear while the first-run setting reads true, and turns that
 * setting off when the button is clicked. The banner keeps no flag of its own: show_if_first_run()
 * asks the settings store at each call, so a dismissal takes effect through the store. That store
 * is held by reference and must outlive the banner.
 */
#include "ui/panel/welcome_banner.h"

#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

WelcomeBanner::WelcomeBanner(ConfigManager& settings, QWidget* parent)
    : QFrame(parent), settings_(settings) {
    setObjectName(u"welcomeBanner"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(uR"(
QFrame#welcomeBanner { background: rgba(108, 99, 255, 31); border: none; border-bottom: 1px solid %1; }
QLabel#welcomeText { color: %2; font-size: 11px; background: transparent; }
)"_s.arg(palette::ACCENT_DIM, palette::TEXT));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 10, 8);
    row->setSpacing(10);
    auto* text = new QLabel(i18n::get(u"main.welcome_message"_s), this);
    text->setObjectName(u"welcomeText"_s);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto* got_it = new QPushButton(i18n::literal(u"Got it"_s), this);
    got_it->setObjectName(u"welcomeGotIt"_s);
    got_it->setStyleSheet(styles::btn_primary());
    got_it->setFixedHeight(26);
    got_it->setCursor(Qt::PointingHandCursor);
    row->addWidget(got_it, 0, Qt::AlignVCenter);
    connect(got_it, &QPushButton::clicked, this, &WelcomeBanner::dismiss);
    // An explicit hide() keeps the banner from appearing together with its parent; it then takes a
    // show() of its own, as in show_if_first_run().
    hide();
}

void WelcomeBanner::show_if_first_run() {
    if (setting_bool(settings_, keys::FIRST_RUN, defaults::FIRST_RUN))
        show();
}

void WelcomeBanner::dismiss() {
    hide();
    settings_.set(keys::FIRST_RUN, false);
}

}  // namespace quarlo
