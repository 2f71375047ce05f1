// The About, Updates & Contact and Supporters pages.

#include "core/store/store_routines.h"
#include "core/updates/fetch_abort.h"
#include "core/updates/update_manager.h"
#include "platform/desktop_opener.h"
#include "ui/kit/palette.h"
#include "ui/settings/settings_styles.h"
#include "ui/settings/settings_window.h"
#include "utils/bidi_text.h"
#include "utils/constants.h"
#include "utils/local_time_text.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QUrl>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// The maker's web domain, named on the About page.
constexpr char MAKER_DOMAIN[] = "quarlo.app";

// The button is made without a parent; it gets one when the caller adds it to a layout that
// belongs to a widget.
QPushButton* info_page_button(const QString& text, const QString& name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFixedHeight(32);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(settings_ui::btn_style(QString(ACCENT)));
    return button;
}

// A stored UTC time ("2026-12-17T06:51:24Z") as the user reads it; any other text as written.
QString shown_time(const QString& text) {
    // Text without a final Z is not parsed at all, and text with one that fails to parse also
    // falls back to being shown as written.
    const std::optional<QDateTime> when = text.endsWith(u'Z') ? parse_utc_time_text(text) : std::nullopt;
    return when ? local_date_time_text(*when) : ltr_run(text);
}

// "host/supporters/QuarloClipboardManager.json": the list's address without its scheme.
QString address_without_scheme(const QString& url) {
    // Skips the three characters of the separator: with a five-letter scheme it is found at 5 and
    // the text from 8 onward is kept. Text without a separator is returned unchanged.
    const qsizetype at = url.indexOf(u"://"_s);
    return at < 0 ? url : url.mid(at + 3);
}

}  // namespace

// The app name and the translated sentences are escaped because the label renders rich text: a "<"
// or "&" in a translation would otherwise be read as markup.
QWidget* SettingsWindow::section_about() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, u"About"_s, 10);
    // A rich text block takes its direction from its first letters, here the Latin name.
    const QString lines =
        u"<div dir=\""_s % (isRightToLeft() ? u"rtl"_s : u"ltr"_s) % u"\"><b>"_s %
        QString::fromUtf8(APP_NAME).toHtmlEscaped() % u"</b>&nbsp;&nbsp;"_s %
        ltr_run(u"v"_s % QString::fromLatin1(APP_VERSION)) % u"<br>"_s %
        i18n::literal(u"Quarlo Clipboard Manager - offline clipboard manager for your desktop."_s).toHtmlEscaped() %
        u"<br>"_s % i18n::literal(u"Made with care by the Quarlo team, for everyone who copies a lot."_s).toHtmlEscaped() %
        u"</div>"_s;
    QLabel* about = settings_ui::text_label(lines, QString(TEXT_DIM), 11);
    about->setObjectName(u"settingsAboutText"_s);
    about->setTextFormat(Qt::RichText);
    layout->addWidget(about);
    layout->addWidget(settings_ui::separator_line());
    const QString dot = u"  \u00B7  "_s;
    // Each part is wrapped on its own, so in a right-to-left layout the parts may change places
    // without their own characters being reordered.
    QLabel* contact = settings_ui::text_label(ltr_run(QString::fromLatin1(MAKER_DOMAIN)) % dot %
                                                  ltr_run(QString::fromLatin1(CONTACT_EMAIL)) % dot %
                                                  ltr_run(QString::fromLatin1(SOCIAL_X_HANDLE)),
                                              QString(TEXT_DIM), 10);
    contact->setTextFormat(Qt::PlainText);
    layout->addWidget(contact);
    return card;
}

// Returns the box for the grid together with its value label, so the caller can name the label and
// keep it for later updates. The title is translated here, while the value is shown as given and
// has to be translated beforehand.
std::pair<QWidget*, QLabel*> SettingsWindow::update_info_box(const QString& title, const QString& value) {
    auto* box = new QFrame;
    box->setObjectName(u"settingsInfoBox"_s);
    box->setMinimumHeight(66);
    // The selector names the object, so the background and rounded corners apply to the frame and
    // are not inherited by the labels inside it.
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

QWidget* SettingsWindow::section_updates_contact() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, u"Updates & Contact"_s, 14);

    // The manager may be null. The version then comes from the program's own constant, there is no
    // last result, and the check button still appears; pressing it reports that the checker is
    // unavailable.
    UpdateManager* manager = services_.update_manager;
    const QString current = manager ? manager->current_version() : QString::fromLatin1(APP_VERSION);
    const std::optional<UpdateCheckResult> last = manager ? manager->last_result() : std::nullopt;
    // A build without a web host says so, rather than offer a check that can only fail.
    const bool checks = !manager || manager->has_feed();

    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    const auto [current_box, current_value] = update_info_box(u"Current Version"_s, current);
    current_value->setObjectName(u"settingsCurrentVersion"_s);
    grid->addWidget(current_box, 0, 0);
    if (checks) {
        const QString latest = last && !last->latest_version.isEmpty() ? last->latest_version
                                                                       : i18n::get(u"common.unknown"_s);
        const auto [latest_box, latest_value] = update_info_box(u"Latest Version"_s, latest);
        // The three changing labels are kept in members so that on_update_check_finished() can
        // fill them in without building the page again.
        latest_version_value_ = latest_value;
        latest_value->setObjectName(u"settingsLatestVersion"_s);
        grid->addWidget(latest_box, 0, 1);
        const auto [checked_box, checked_value] = update_info_box(
            u"Last Checked"_s,
            last && !last->checked_at.isEmpty() ? shown_time(last->checked_at) : i18n::literal(u"Not checked yet"_s));
        last_checked_value_ = checked_value;
        checked_value->setObjectName(u"settingsLastChecked"_s);
        grid->addWidget(checked_box, 1, 0);
        const auto [status_box, status_value] = update_info_box(u"Status"_s, update_status_text(last));
        update_status_value_ = status_value;
        status_value->setObjectName(u"settingsUpdateStatus"_s);
        grid->addWidget(status_box, 1, 1);
    } else {
        // With no feed there are just two boxes, and this label is not kept for updates, since its
        // text never changes while the page is shown.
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
    // The order of this list is the order in the grid. It holds four buttons when checks are
    // offered and three otherwise, so the arranging code must not assume four.
    QList<QPushButton*> shown_buttons;
    if (checks) {
        check_updates_button_ = info_page_button(i18n::literal(u"Check for Updates"_s), u"settingsCheckUpdates"_s);
        connect(check_updates_button_, &QPushButton::clicked, this, &SettingsWindow::check_for_updates);
        shown_buttons.append(check_updates_button_.data());
    }
    QPushButton* website = info_page_button(i18n::literal(u"Open Website"_s), u"settingsOpenWebsite"_s);
    connect(website, &QPushButton::clicked, this, [this] { open_url(QString::fromLatin1(PRODUCT_PAGE_URL)); });
    QPushButton* email = info_page_button(i18n::literal(u"Email Quarlo"_s), u"settingsEmail"_s);
    connect(email, &QPushButton::clicked, this, [this] { open_url(u"mailto:"_s + QString::fromLatin1(CONTACT_EMAIL)); });
    QPushButton* follow = info_page_button(i18n::literal(u"Follow on X"_s), u"settingsFollowX"_s);
    connect(follow, &QPushButton::clicked, this, [this] { open_url(QString::fromLatin1(SOCIAL_X_URL)); });
    shown_buttons.append({website, email, follow});
    update_button_list_ = shown_buttons;
    // The container has not been laid out yet, so this first arrangement works from a provisional
    // width. The filter installed next lets the window see the container's later events, resizes
    // included.
    arrange_update_buttons();
    update_buttons_->installEventFilter(this);
    layout->addWidget(update_buttons_);

    QLabel* addresses = settings_ui::text_label(QString::fromLatin1(PRODUCT_PAGE_URL) % u'\n' %
                                                    QString::fromLatin1(CONTACT_EMAIL) % u'\n' %
                                                    QString::fromLatin1(SOCIAL_X_HANDLE) % u"  " %
                                                    QString::fromLatin1(SOCIAL_X_URL),
                                                QString(TEXT_DIM), 11);
    addresses->setTextFormat(Qt::PlainText);
    // Selectable, so the addresses can be copied by hand where no browser or mail program opens.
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
void SettingsWindow::arrange_update_buttons() {
    if (!update_buttons_)
        return;
    // The cast relies on section_updates_contact() giving this container a QGridLayout; another
    // layout type there would make it invalid.
    auto* grid = static_cast<QGridLayout*>(update_buttons_->layout());
    int wanted = 0;
    int widest = 0;
    for (QPushButton* button : std::as_const(update_button_list_)) {
        // One gap is counted per button. Four buttons of 100 with a spacing of 8 give 432, so a
        // width of 430 already moves to two columns. Those need 2 * 100 + 8 = 208, and anything
        // narrower gets one column.
        wanted += button->sizeHint().width() + grid->horizontalSpacing();
        widest = std::max(widest, button->sizeHint().width());
    }
    const int available = update_buttons_->width();
    int columns = 4;
    if (wanted > available)
        columns = 2 * widest + grid->horizontalSpacing() <= available ? 2 : 1;
    // Removing a widget from a layout neither deletes nor reparents it, so the same buttons can be
    // placed again. All are taken out first, so that no button is listed in two cells.
    for (QPushButton* button : std::as_const(update_button_list_))
        grid->removeWidget(button);
    // Fills row by row: with two columns, the button at index 3 goes to row 1, column 1.
    for (int i = 0; i < update_button_list_.size(); ++i)
        grid->addWidget(update_button_list_[i], i / columns, i % columns, Qt::AlignLeft);
    // An earlier arrangement may have given a stretch to a column that now holds buttons, which
    // would pull them apart.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 0);
    // The empty column after the last button column takes the spare width and keeps the buttons
    // together on the left; with two columns that is column 2.
    grid->setColumnStretch(columns, 1);
    // In one column the minimum is dropped so that a button may become narrower than its text.
    // With more columns each keeps its full width, which the calculation above has shown to fit.
    for (QPushButton* button : std::as_const(update_button_list_))
        button->setMinimumWidth(columns == 1 ? 0 : button->sizeHint().width());
}

// The order of the tests matters: a failed check is reported as failed whatever else the result
// holds, and a version that is both skipped and available is reported as skipped.
QString SettingsWindow::update_status_text(const std::optional<UpdateCheckResult>& result) {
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

void SettingsWindow::set_update_status(const QString& text) {
    // The label exists just while a page with update checks is built, so a status arriving at
    // another time is dropped. The next build takes its text from the manager's last result.
    if (update_status_value_)
        update_status_value_->setText(text);
}

void SettingsWindow::check_for_updates() {
    if (!services_.update_manager) {
        set_update_status(i18n::get(u"settings.update_checker_unavailable"_s));
        return;
    }
    // Text and button are changed before the check starts, so a result delivered during the call
    // would not be overwritten by the checking message.
    set_update_status(i18n::get(u"settings.update_status_checking"_s));
    if (check_updates_button_)
        check_updates_button_->setEnabled(false);
    // False means that this request started no check, so the button is enabled again here.
    // Otherwise it stays disabled until on_update_check_finished() enables it.
    if (!services_.update_manager->check_now(true)) {
        set_update_status(i18n::get(u"settings.update_check_running"_s));
        if (check_updates_button_)
            check_updates_button_->setEnabled(true);
    }
}

// Runs for failed checks too, so the button becomes usable again after either outcome. The labels
// may be gone by then, hence the test before each use. An empty time reads as unknown here, while
// a freshly built page calls it not checked yet.
void SettingsWindow::on_update_check_finished(const UpdateCheckResult& result, bool) {
    const QString unknown = i18n::get(u"common.unknown"_s);
    if (latest_version_value_)
        latest_version_value_->setText(result.latest_version.isEmpty() ? unknown : result.latest_version);
    if (last_checked_value_)
        last_checked_value_->setText(result.checked_at.isEmpty() ? unknown : shown_time(result.checked_at));
    set_update_status(update_status_text(result));
    if (check_updates_button_)
        check_updates_button_->setEnabled(true);
}

void SettingsWindow::open_url(const QString& url) {
    desktop_opener().open(QUrl(url));
}

QWidget* SettingsWindow::section_supporters() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, u"Supporters"_s, 14);
    // A configured address wins even when it is empty, which selects the branch below; the default
    // is used just when none is configured.
    const QString url = services_.supporters.url ? *services_.supporters.url : default_supporters_url();
    // A build without a web host never downloads the list: there is nothing to load or show.
    if (url.isEmpty()) {
        QLabel* message = settings_ui::text_label(i18n::get(u"supporters.not_in_build"_s), QString(TEXT_DIM), 12);
        message->setObjectName(u"settingsSupportersStatus"_s);
        layout->addWidget(message);
        return card;
    }
    layout->addWidget(settings_ui::text_label(i18n::get(u"supporters.intro"_s), QString(TEXT_DIM), 12));
    // Status and list are kept in members because the fetch ends later and
    // apply_supporters_result() fills them. The list frame starts out empty.
    supporters_status_ = settings_ui::text_label(i18n::get(u"supporters.loading"_s), QString(TEXT_DIM), 11);
    supporters_status_->setObjectName(u"settingsSupportersStatus"_s);
    // The list's date comes from the network.
    supporters_status_->setTextFormat(Qt::PlainText);
    supporters_status_->setStyleSheet(supporters_status_->styleSheet() % u" background: "_s % BG %
                                      u"; border: 1px solid "_s % BORDER % u"; border-radius: 6px; padding: 8px 10px;"_s);
    layout->addWidget(supporters_status_);
    supporters_list_ = new QFrame;
    supporters_list_->setObjectName(u"settingsSupportersList"_s);
    supporters_list_->setStyleSheet(u"QFrame#settingsSupportersList { background: "_s % BG % u"; border: 1px solid "_s %
                                    BORDER % u"; border-radius: 8px; }"_s);
    auto* list_layout = new QVBoxLayout(supporters_list_);
    list_layout->setContentsMargins(12, 10, 12, 10);
    list_layout->setSpacing(6);
    layout->addWidget(supporters_list_);

    auto* row = new QHBoxLayout;
    supporters_refresh_ = info_page_button(i18n::get(u"common.refresh"_s), u"settingsSupportersRefresh"_s);
    connect(supporters_refresh_, &QPushButton::clicked, this, &SettingsWindow::refresh_supporters);
    row->addWidget(supporters_refresh_);
    auto* address = new QPushButton(address_without_scheme(url));
    address->setObjectName(u"settingsSupportersAddress"_s);
    address->setFixedHeight(32);
    // The address may be cut short on a narrow page rather than widen it.
    address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    address->setMinimumWidth(0);
    address->setCursor(Qt::PointingHandCursor);
    address->setStyleSheet(settings_ui::btn_style(u"transparent"_s, QString(BORDER), QString(TEXT_DIM)));
    // The address is captured by value, since the local variable is gone by the time the button is
    // clicked.
    connect(address, &QPushButton::clicked, this, [this, url] { open_url(url); });
    row->addWidget(address, 1);
    layout->addLayout(row);
    // A zero delay runs the first fetch from the event loop, after this function has returned the
    // finished card. Using the window as context drops the call if the window is destroyed first.
    QTimer::singleShot(0, this, &SettingsWindow::refresh_supporters);
    return card;
}

// Starts a background download of the list. The refresh button is disabled until
// apply_supporters_result() enables it, and the abort flag shared with shutdown prevents a new
// thread from starting once the program is closing.
void SettingsWindow::refresh_supporters() {
    if (supporters_abort_->aborted())
        return;
    if (supporters_refresh_)
        supporters_refresh_->setEnabled(false);
    if (supporters_status_)
        supporters_status_->setText(i18n::get(u"supporters.loading"_s));
    // Waits for the previous thread before its pointer is replaced, so two fetches never run at
    // once; the calling thread is blocked for as long as that takes.
    join_supporters_fetch();
    SupportersFetchOptions options = services_.supporters;
    // The options carry a plain pointer to the abort object. The shared pointer copied into the
    // thread's function keeps that object alive until the fetch has ended.
    options.abort = supporters_abort_.get();
    std::shared_ptr<FetchAbort> abort = supporters_abort_;
    // The function works on copies of the options and touches no widget. It emits from the worker
    // thread, so a slot that changes the page needs a queued connection, which Qt's automatic
    // connection type chooses for an object living in another thread.
    supporters_thread_.reset(QThread::create([this, options, abort] {
        const SupportersResult result = fetch_supporters(options);
        // After shutdown_tasks began nobody waits for the result.
        if (!abort->aborted())
            Q_EMIT supporters_loaded(result);
    }));
    // Set before start(), because Qt hands the object name to the system as the thread's name when
    // the thread begins.
    supporters_thread_->setObjectName(u"SupportersFetch"_s);
    supporters_thread_->start();
}

void SettingsWindow::join_supporters_fetch() {
    if (supporters_thread_) {
        // The wait is required: destroying a QThread that is still running ends the program. It
        // must not be called from the fetch thread itself, which would never finish waiting.
        supporters_thread_->wait();
        supporters_thread_.reset();
    }
}

void SettingsWindow::apply_supporters_result(const SupportersResult& result) {
    // Tested again here because a result queued before the abort can still be delivered after it.
    if (supporters_abort_->aborted())
        return;
    // Enabled before the early returns below, so that the user can try again after a failed fetch.
    if (supporters_refresh_)
        supporters_refresh_->setEnabled(true);
    // The page may have been removed while the fetch ran; the result then has nowhere to go.
    if (!supporters_list_ || !supporters_status_)
        return;
    QLayout* list = supporters_list_->layout();
    // takeAt() hands the item over but does not delete the widget it refers to, so both are
    // deleted. Index 0 is used each time because the remaining items move up. Clearing comes
    // before the test for failure, so a failed refresh leaves an empty list and not outdated
    // names.
    while (QLayoutItem* item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!result.ok) {
        supporters_status_->setText(i18n::get(u"supporters.unavailable"_s));
        return;
    }
    const QString updated =
        result.updated_at.isEmpty() ? i18n::get(u"common.unknown"_s) : shown_time(result.updated_at);
    // A list taken from the cache gets its own wording, so the user can tell it from one just
    // downloaded; both show the list's own date.
    supporters_status_->setText(
        i18n::get(result.cached ? u"supporters.loaded_cached"_s : u"supporters.loaded"_s, {{u"updated"_s, updated}}));
    // An empty but successful list gets a line of its own inside the frame, unlike a failure,
    // which is reported in the status label.
    if (result.supporters.isEmpty()) {
        list->addWidget(settings_ui::text_label(i18n::get(u"supporters.empty"_s), QString(TEXT_DIM), 12));
        return;
    }
    // Names keep the order of the result, and repeated names are shown as often as they occur.
    for (const QString& name : result.supporters) {
        QLabel* entry = settings_ui::text_label(u"\u2022 "_s + name, QString(TEXT), 13);
        entry->setStyleSheet(entry->styleSheet() + u" font-weight: 600;"_s);
        // A name is the supporter's own text, never markup.
        entry->setTextFormat(Qt::PlainText);
        entry->setObjectName(u"settingsSupporter"_s);
        list->addWidget(entry);
    }
}

}  // namespace quarlo
