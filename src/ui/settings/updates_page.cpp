/*
 * Shows the running version, the outcome of the last update check and the contact links. build()
 * fills the boxes from what the update manager already knows; later results arrive through its
 * check_finished signal in on_update_check_finished(), whoever started the check.
 * check_for_updates() starts one by hand and disables its button until the result comes. The link
 * buttons are laid out again by arrange_update_buttons() whenever their row is resized, through an
 * event filter.
 */
#include "ui/settings/updates_page.h"

#include "core/updates/update_manager.h"
#include "platform/desktop_opener.h"
#include "ui/kit/palette.h"
#include "ui/settings/settings_styles.h"
#include "utils/bidi_text.h"
#include "utils/constants.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

void open_contact_url(const QString& url) {
    desktop_opener().open(QUrl(url));
}

}  // namespace

UpdatesPage::UpdatesPage(SettingsPageContext& context) : SettingsPage(context) {
    // The queued connection makes the slot run from the event loop. Even a check that ended inside
    // check_now() is therefore handled after check_for_updates() has returned, so its result has
    // the last word on status and button.
    if (services_.update_manager)
        connect(services_.update_manager, &UpdateManager::check_finished, this, &UpdatesPage::on_update_check_finished,
                Qt::QueuedConnection);
}

bool UpdatesPage::eventFilter(QObject* watched, QEvent* event) {
    // The arrangement changes the layout and the buttons' minimum widths, so it waits until the
    // resize event has been handled. The event itself is passed on, not swallowed.
    if (watched == update_buttons_ && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &UpdatesPage::arrange_update_buttons);
    return SettingsPage::eventFilter(watched, event);
}

// The title is translated here, but the value is shown as given, so callers translate it
// themselves. The box is returned for placing in the grid, the label for changing its text later.
std::pair<QWidget*, QLabel*> UpdatesPage::update_info_box(const QString& title, const QString& value) {
    auto* box = new QFrame;
    box->setObjectName(u"settingsInfoBox"_s);
    box->setMinimumHeight(66);
    // The selector keeps the background and rounding to the box; the labels inside are QFrames too
    // and would match a plain QFrame rule.
    box->setStyleSheet(u"QFrame#settingsInfoBox { background: "_s % BG % u"; border-radius: 6px; }"_s);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(4);
    QLabel* heading = settings_ui::text_label(i18n::literal(title), QString(TEXT_DIM), 9);
    heading->setStyleSheet(heading->styleSheet() + u" font-weight: 700;"_s);
    layout->addWidget(heading);
    QLabel* shown = settings_ui::text_label(value, QString(TEXT), 12);
    shown->setStyleSheet(shown->styleSheet() + u" font-weight: 700;"_s);
    // Versions and times come from the network.
    shown->setTextFormat(Qt::PlainText);
    layout->addWidget(shown);
    return {box, shown};
}

QWidget* UpdatesPage::build() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, u"Updates & Contact"_s, 14);

    UpdateManager* manager = services_.update_manager;
    // Without an update manager the version built into the program is shown.
    const QString current = manager ? manager->current_version() : QString::fromLatin1(APP_VERSION);
    // A check that ended before this page was built is shown at once; with no result yet, the
    // boxes below use their placeholder texts.
    const std::optional<UpdateCheckResult> last = manager ? manager->last_result() : std::nullopt;
    // A build without a web host says so, rather than offer a check that can only fail.
    const bool checks = !manager || manager->has_feed();

    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    const auto [current_box, current_value] = update_info_box(u"Current Version"_s, current);
    current_value->setObjectName(u"settingsCurrentVersion"_s);
    grid->addWidget(current_box, 0, 0);
    if (checks) {
        // No result and a result without a version both read as unknown.
        const QString latest = last && !last->latest_version.isEmpty() ? last->latest_version
                                                                       : i18n::get(u"common.unknown"_s);
        const auto [latest_box, latest_value] = update_info_box(u"Latest Version"_s, latest);
        // The three value labels are kept in members, because on_update_check_finished() rewrites
        // them after each check.
        latest_version_value_ = latest_value;
        latest_value->setObjectName(u"settingsLatestVersion"_s);
        grid->addWidget(latest_box, 0, 1);
        const auto [checked_box, checked_value] = update_info_box(
            u"Last Checked"_s,
            last && !last->checked_at.isEmpty() ? settings_ui::shown_time(last->checked_at) : i18n::literal(u"Not checked yet"_s));
        last_checked_value_ = checked_value;
        checked_value->setObjectName(u"settingsLastChecked"_s);
        grid->addWidget(checked_box, 1, 0);
        const auto [status_box, status_value] = update_info_box(u"Status"_s, update_status_text(last));
        update_status_value_ = status_value;
        status_value->setObjectName(u"settingsUpdateStatus"_s);
        grid->addWidget(status_box, 1, 1);
    } else {
        // With no boxes for the latest version and the last check, the status moves up beside the
        // current version. Its label is not kept in a member, so set_update_status() cannot
        // overwrite this message.
        const auto [status_box, status_value] =
            update_info_box(u"Status"_s, i18n::get(u"settings.update_checks_not_in_build"_s));
        status_value->setObjectName(u"settingsUpdateStatus"_s);
        grid->addWidget(status_box, 0, 1);
    }
    layout->addLayout(grid);

    update_buttons_ = new QWidget;
    update_buttons_->setObjectName(u"settingsUpdateButtons"_s);
    // Its width follows the page; the buttons are arranged to fit it.
    update_buttons_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* buttons = new QGridLayout(update_buttons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    QList<QPushButton*> shown_buttons;
    const QString accent = settings_ui::btn_style(QString(ACCENT));
    // Without a manager `checks` is true as well, so the button is offered and check_for_updates()
    // answers a click with the unavailable text.
    if (checks) {
        check_updates_button_ =
            settings_ui::push_button(i18n::literal(u"Check for Updates"_s), accent, 32, u"settingsCheckUpdates"_s);
        connect(check_updates_button_, &QPushButton::clicked, this, &UpdatesPage::check_for_updates);
        shown_buttons.append(check_updates_button_.data());
    }
    QPushButton* website = settings_ui::push_button(i18n::literal(u"Open Website"_s), accent, 32, u"settingsOpenWebsite"_s);
    connect(website, &QPushButton::clicked, this, [] { open_contact_url(QString::fromLatin1(PRODUCT_PAGE_URL)); });
    QPushButton* email = settings_ui::push_button(i18n::literal(u"Email Quarlo"_s), accent, 32, u"settingsEmail"_s);
    connect(email, &QPushButton::clicked, this, [] { open_contact_url(u"mailto:"_s + QString::fromLatin1(CONTACT_EMAIL)); });
    QPushButton* follow = settings_ui::push_button(i18n::literal(u"Follow on X"_s), accent, 32, u"settingsFollowX"_s);
    connect(follow, &QPushButton::clicked, this, [] { open_contact_url(QString::fromLatin1(SOCIAL_X_URL)); });
    shown_buttons.append({website, email, follow});
    // The list holds three or four buttons, in the order in which the cells are filled.
    update_button_list_ = shown_buttons;
    // This first arrangement puts the buttons into the grid, at whatever width the new row has.
    // The filter installed next repeats it when the row gets its real size.
    arrange_update_buttons();
    update_buttons_->installEventFilter(this);
    layout->addWidget(update_buttons_);

    QLabel* addresses = settings_ui::text_label(QString::fromLatin1(PRODUCT_PAGE_URL) % u'\n' %
                                                    QString::fromLatin1(CONTACT_EMAIL) % u'\n' %
                                                    QString::fromLatin1(SOCIAL_X_HANDLE) % u"  " %
                                                    QString::fromLatin1(SOCIAL_X_URL),
                                                QString(TEXT_DIM), 11);
    addresses->setTextFormat(Qt::PlainText);
    // The text can be selected, so an address can be copied where no browser or mail program opens
    // it.
    addresses->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addresses->setStyleSheet(addresses->styleSheet() % u" background: "_s % BG % u"; border-radius: 6px; padding: 8px 10px;"_s);
    layout->addWidget(addresses);
    layout->addWidget(settings_ui::text_label(
        i18n::literal(u"For error reports, feature requests and business inquiries, please write to us by email."_s),
        QString(TEXT_DIM), 10, true));
    return card;
}

// One row of four while it fits, else two rows of two (or one column): long translations and
// narrow windows never make the page scroll sideways.
void UpdatesPage::arrange_update_buttons() {
    if (!update_buttons_)
        return;
    auto* grid = static_cast<QGridLayout*>(update_buttons_->layout());
    int wanted = 0;
    int widest = 0;
    for (QPushButton* button : std::as_const(update_button_list_)) {
        // Spacing is counted once per button, one more than there are gaps, so the row gives way
        // slightly early. Four buttons of 100 with spacing 8 want 432: a width of 440 keeps one
        // row, 430 gives two columns (2 * 100 + 8 = 208 fits), and 200 gives one.
        wanted += button->sizeHint().width() + grid->horizontalSpacing();
        widest = std::max(widest, button->sizeHint().width());
    }
    const int available = update_buttons_->width();
    int columns = 4;
    if (wanted > available)
        columns = 2 * widest + grid->horizontalSpacing() <= available ? 2 : 1;
    // removeWidget() only takes the buttons out of their cells; they stay alive as children of the
    // row and are placed again below.
    for (QPushButton* button : std::as_const(update_button_list_))
        grid->removeWidget(button);
    // Cells fill row by row: with two columns, button 3 goes to row 1, column 1.
    for (int i = 0; i < update_button_list_.size(); ++i)
        grid->addWidget(update_button_list_[i], i / columns, i % columns, Qt::AlignLeft);
    // An earlier arrangement may have given its stretch to a column that now holds buttons, which
    // would pull them apart.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 0);
    // The column after the last one takes the spare width, which keeps the buttons together at the
    // left.
    grid->setColumnStretch(columns, 1);
    // In several columns each button keeps at least its full text width. A single column drops
    // that minimum, which an earlier, wider arrangement may have set.
    for (QPushButton* button : std::as_const(update_button_list_))
        button->setMinimumWidth(columns == 1 ? 0 : button->sizeHint().width());
}

// The order of the tests matters: a failed check is reported before its version fields are looked
// at, and a skipped version before an available one, so a result with both flags reads as skipped.
QString UpdatesPage::update_status_text(const std::optional<UpdateCheckResult>& result) {
    if (!result)
        return i18n::get(u"settings.update_status_idle"_s);
    if (!result->ok)
        return i18n::get(u"settings.update_status_failed"_s);
    if (result->skipped)
        return i18n::get(u"settings.update_status_skipped"_s, {{u"version"_s, ltr_run(result->latest_version)}});
    if (result->update_available)
        return i18n::get(u"settings.update_status_available"_s, {{u"version"_s, ltr_run(result->latest_version)}});
    return i18n::get(u"settings.update_status_current"_s);
}

void UpdatesPage::set_update_status(const QString& text) {
    // The label is missing before build() has run and in a build without update checks; the text
    // is then dropped.
    if (update_status_value_)
        update_status_value_->setText(text);
}

void UpdatesPage::check_for_updates() {
    if (!services_.update_manager) {
        set_update_status(i18n::get(u"settings.update_checker_unavailable"_s));
        return;
    }
    set_update_status(i18n::get(u"settings.update_status_checking"_s));
    if (check_updates_button_)
        check_updates_button_->setEnabled(false);
    // A false return is shown as a check already running, and the button is enabled again at once.
    // After a true return it stays disabled until on_update_check_finished(). A result that
    // follows replaces the text in both cases.
    if (!services_.update_manager->check_now(true)) {
        set_update_status(i18n::get(u"settings.update_check_running"_s));
        if (check_updates_button_)
            check_updates_button_->setEnabled(true);
    }
}

// This runs for checks started elsewhere too, and possibly before build(), hence the tests on each
// widget. A result without a version or time sets its box back to unknown rather than keeping the
// earlier value.
void UpdatesPage::on_update_check_finished(const UpdateCheckResult& result, bool) {
    const QString unknown = i18n::get(u"common.unknown"_s);
    if (latest_version_value_)
        latest_version_value_->setText(result.latest_version.isEmpty() ? unknown : result.latest_version);
    if (last_checked_value_)
        last_checked_value_->setText(result.checked_at.isEmpty() ? unknown : settings_ui::shown_time(result.checked_at));
    set_update_status(update_status_text(result));
    if (check_updates_button_)
        check_updates_button_->setEnabled(true);
}

}  // namespace quarlo
