/*
 * Shows a downloaded list of names in a settings card. build() lays out the widgets and queues the
 * first refresh_supporters(), which runs fetch_supporters() on a new QThread; the result comes
 * back through the queued supporters_loaded signal to apply_supporters_result(), which fills the
 * list. The page and the running thread share one abort flag. Once shutdown() has set it, no fetch
 * starts and no result is shown, so a page that was shut down cannot be used again.
 */
#include "ui/settings/supporters_page.h"

#include "core/updates/fetch_abort.h"
#include "platform/desktop_opener.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/settings/settings_styles.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// "host/supporters/QuarloClipboardManager.json": the list's address without its scheme.
QString address_without_scheme(const QString& url) {
    const qsizetype at = url.indexOf(u"://"_s);
    return at < 0 ? url : url.mid(at + 3);
}

}  // namespace

SupportersPage::SupportersPage(SettingsPageContext& context)
    : SettingsPage(context), supporters_abort_(std::make_shared<FetchAbort>()) {
    // The signal is emitted on the fetch thread, while the slot changes widgets; the queued
    // connection makes it run in the page's own thread.
    connect(this, &SupportersPage::supporters_loaded, this, &SupportersPage::apply_supporters_result, Qt::QueuedConnection);
}

SupportersPage::~SupportersPage() {
    // The fetch thread uses this page, so it has to end before the members go. Destroying a
    // QThread that still runs would also end the program.
    shutdown();
}

void SupportersPage::shutdown() {
    // The flag is set before the wait, so that the fetch can stop early instead of holding up the
    // caller for the whole download. A second call finds no thread left to join.
    supporters_abort_->abort();
    join_supporters_fetch();
}

QWidget* SupportersPage::build() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, u"Supporters"_s, 14);
    // A url set in the services wins over the default even when it is empty, and then leads to the
    // message below.
    const QString url = services_.supporters.url ? *services_.supporters.url : default_supporters_url();
    // A build without a web host never downloads the list: there is nothing to load or show.
    if (url.isEmpty()) {
        QLabel* message = settings_ui::text_label(i18n::get(u"supporters.not_in_build"_s), QString(TEXT_DIM), 12);
        message->setObjectName(u"settingsSupportersStatus"_s);
        layout->addWidget(message);
        // Leaving here queues no refresh and creates neither the list nor the Refresh button.
        return card;
    }
    layout->addWidget(settings_ui::text_label(i18n::get(u"supporters.intro"_s), QString(TEXT_DIM), 12));
    supporters_status_ = settings_ui::text_label(i18n::get(u"supporters.loading"_s), QString(TEXT_DIM), 11);
    supporters_status_->setObjectName(u"settingsSupportersStatus"_s);
    // The list's date comes from the network.
    supporters_status_->setTextFormat(Qt::PlainText);
    // The rules are appended to those text_label() set, which would be lost if the sheet were
    // replaced.
    supporters_status_->setStyleSheet(supporters_status_->styleSheet() % u" background: "_s % BG %
                                      u"; border: 1px solid "_s % BORDER % u"; border-radius: 6px; padding: 8px 10px;"_s);
    layout->addWidget(supporters_status_);
    supporters_list_ = new QFrame;
    supporters_list_->setObjectName(u"settingsSupportersList"_s);
    // The selector names this one frame. QLabel is itself a QFrame, so a plain QFrame rule would
    // draw the border around each name as well.
    supporters_list_->setStyleSheet(u"QFrame#settingsSupportersList { background: "_s % BG % u"; border: 1px solid "_s %
                                    BORDER % u"; border-radius: 8px; }"_s);
    auto* list_layout = new QVBoxLayout(supporters_list_);
    list_layout->setContentsMargins(12, 10, 12, 10);
    list_layout->setSpacing(6);
    layout->addWidget(supporters_list_);

    auto* row = new QHBoxLayout;
    supporters_refresh_ = settings_ui::push_button(i18n::get(u"common.refresh"_s), settings_ui::btn_style(QString(ACCENT)), 32,
                                                   u"settingsSupportersRefresh"_s);
    connect(supporters_refresh_, &QPushButton::clicked, this, &SupportersPage::refresh_supporters);
    row->addWidget(supporters_refresh_);
    auto* address = new QPushButton(address_without_scheme(url));
    address->setObjectName(u"settingsSupportersAddress"_s);
    address->setFixedHeight(32);
    // The address may be cut short on a narrow page rather than widen it.
    address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    address->setMinimumWidth(0);
    address->setCursor(Qt::PointingHandCursor);
    address->setStyleSheet(settings_ui::btn_style(u"transparent"_s, QString(BORDER), QString(TEXT_DIM)));
    // The url is captured by copy, because the local variable is gone by the time of a click.
    connect(address, &QPushButton::clicked, this, [url] { desktop_opener().open(QUrl(url)); });
    row->addWidget(address, 1);
    layout->addLayout(row);
    // The first fetch starts from the event loop, after build() has returned the card. With the
    // page as context the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, &SupportersPage::refresh_supporters);
    return card;
}

void SupportersPage::refresh_supporters() {
    if (supporters_abort_->aborted())
        return;
    // The button stays disabled until apply_supporters_result() runs, so clicks cannot pile up
    // fetches.
    if (supporters_refresh_)
        supporters_refresh_->setEnabled(false);
    if (supporters_status_)
        supporters_status_->setText(i18n::get(u"supporters.loading"_s));
    // The earlier thread must have ended before reset() below destroys its object. The abort flag
    // is not set here, so a fetch still running is waited for to its end, blocking the caller.
    join_supporters_fetch();
    SupportersFetchOptions options = services_.supporters;
    options.abort = supporters_abort_.get();
    // The options carry only a raw pointer to the flag; the copy captured by the thread's function
    // keeps the flag alive for as long as that function exists.
    std::shared_ptr<FetchAbort> abort = supporters_abort_;
    supporters_thread_.reset(QThread::create([this, options, abort] {
        const SupportersResult result = fetch_supporters(options);
        // After shutdown began nobody waits for the result.
        if (!abort->aborted())
            Q_EMIT supporters_loaded(result);
    }));
    supporters_thread_->setObjectName(u"SupportersFetch"_s);
    supporters_thread_->start();
}

void SupportersPage::join_supporters_fetch() {
    if (supporters_thread_) {
        supporters_thread_->wait();
        supporters_thread_.reset();
    }
}

void SupportersPage::apply_supporters_result(const SupportersResult& result) {
    // A result queued just before shutdown() can still be delivered after it, and is dropped here.
    if (supporters_abort_->aborted())
        return;
    if (supporters_refresh_)
        supporters_refresh_->setEnabled(true);
    // These pointers turn null when the card is deleted while the page lives on.
    if (!supporters_list_ || !supporters_status_)
        return;
    QLayout* list = supporters_list_->layout();
    // takeAt() hands over the layout item, and deleting that item does not delete its widget, so
    // both are deleted. The loop ends when the emptied layout returns null.
    while (QLayoutItem* item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The list is already cleared at this point, so after a failed refresh the earlier names are
    // gone and the status line alone tells what happened.
    if (!result.ok) {
        supporters_status_->setText(i18n::get(u"supporters.unavailable"_s));
        return;
    }
    const QString updated =
        result.updated_at.isEmpty() ? i18n::get(u"common.unknown"_s) : settings_ui::shown_time(result.updated_at);
    supporters_status_->setText(
        i18n::get(result.cached ? u"supporters.loaded_cached"_s : u"supporters.loaded"_s, {{u"updated"_s, updated}}));
    // A successful fetch without names puts a message inside the frame, while the status line
    // still shows the date.
    if (result.supporters.isEmpty()) {
        list->addWidget(settings_ui::text_label(i18n::get(u"supporters.empty"_s), QString(TEXT_DIM), 12));
        return;
    }
    for (const QString& name : result.supporters) {
        QLabel* entry = settings_ui::text_label(u"\u2022 "_s + name, QString(TEXT), 13);
        entry->setStyleSheet(entry->styleSheet() % u' ' % styles::weight_rule(600));
        // A name is the supporter's own text, never markup.
        entry->setTextFormat(Qt::PlainText);
        entry->setObjectName(u"settingsSupporter"_s);
        list->addWidget(entry);
    }
}

}  // namespace quarlo
