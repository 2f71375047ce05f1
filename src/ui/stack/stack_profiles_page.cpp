/*
 * Lays out the page and keeps its card list in step with the store. refresh_profiles throws away
 * the old cards and builds new ones, filling two parallel lists, cards and ids, that the menu uses
 * to find a card and its neighbours. Card signals lead to load_profile or open_menu, and menu
 * entries call the profile actions through the event loop. Export and import go through
 * run_file_work, which runs one job on a worker thread and brings its text back to the interface
 * thread. shutdown_tasks ends that path for good.
 */
#include "ui/stack/stack_profiles_page.h"

#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "core/store/stack_profile_file.h"
#include "core/store/stack_profile_name_taken_error.h"
#include "core/tasks/worker_pool.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/stack/stack_profile_card.h"
#include "utils/failure_text.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QCursor>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <functional>

Q_LOGGING_CATEGORY(lcStackProfiles, "stack_drawer")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// The key is a translation key; the name is the widget's object name.
QPushButton* page_button(const QString& key, const QString& name, const QString& style,
                         QWidget* parent) {
    auto* button = new QPushButton(i18n::get(key), parent);
    button->setObjectName(name);
    button->setStyleSheet(style);
    button->setMinimumHeight(30);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// The Stack and the settings are held by reference and must outlive the page. No cards are made
// here: the list stays empty until refresh_profiles runs.
StackProfilesPage::StackProfilesPage(ClipboardStack& stack, ConfigManager& settings,
                                     QWidget* parent)
    : QWidget(parent), stack_(stack), settings_(settings) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    // Saving gets a row of its own: long translations must fit beside nothing.
    auto* actions = new QHBoxLayout();
    actions->setSpacing(6);
    save_current_ = page_button(u"stack.save_current"_s, u"stackSaveCurrent"_s,
                                styles::btn_primary(), this);
    import_ = page_button(u"stack.import_action"_s, u"stackImportProfiles"_s,
                          styles::btn_ghost(), this);
    export_ = page_button(u"stack.export_action"_s, u"stackExportProfiles"_s,
                          styles::btn_ghost(), this);
    layout->addWidget(save_current_);
    actions->addWidget(import_, 1);
    actions->addWidget(export_, 1);
    layout->addLayout(actions);
    connect(save_current_, &QPushButton::clicked, this, &StackProfilesPage::save_stack_as_profile);
    connect(import_, &QPushButton::clicked, this, &StackProfilesPage::import_profiles);
    connect(export_, &QPushButton::clicked, this, &StackProfilesPage::export_profiles);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"stackProfilesScroll"_s);
    // The list takes the width of the view, so with the horizontal bar off the cards are laid out
    // to fit instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(styles::scrollbar_style() %
                          u"QWidget#stackProfilesList { background: transparent; }"_s);
    list_ = new QWidget(scroll);
    list_->setObjectName(u"stackProfilesList"_s);
    list_layout_ = new QVBoxLayout(list_);
    list_layout_->setContentsMargins(0, 0, 0, 0);
    list_layout_->setSpacing(7);
    // The list already has its layout at this point, as QScrollArea requires; the scroll area
    // takes ownership of the list.
    scroll->setWidget(list_);
    layout->addWidget(scroll, 1);
    update_actions();
}

StackProfilesPage::~StackProfilesPage() {
    shutdown_tasks();
}

void StackProfilesPage::shutdown_tasks() {
    // Set before the worker is stopped and never cleared, so run_file_work refuses later jobs even
    // if no worker was ever made.
    shut_down_ = true;
    if (file_worker_)
        file_worker_->shutdown();
}

// Must be called on the interface thread. The work function runs on the worker and may touch no
// widgets; the report function runs later from the event loop, and not at all if the page is
// deleted first.
bool StackProfilesPage::run_file_work(std::function<QString()> work,
                                      std::function<void(const QString&)> report) {
    if (shut_down_)
        return false;
    // The worker is made on first use, so a page that never exports or imports starts no thread.
    if (!file_worker_)
        file_worker_ = std::make_unique<WorkerPool>(u"qc-stack-files"_s, 1);
    const bool submitted = file_worker_->submit([this, work, report] {
        const QString text = work();
        QMetaObject::invokeMethod(this, [this, report, text] {
            // The flag and the buttons are reset before the report, because the report opens a
            // message that runs its own event loop.
            file_work_running_ = false;
            import_->setEnabled(true);
            export_->setEnabled(true);
            report(text);
        }, Qt::QueuedConnection);
    });
    if (!submitted)
        return false;
    // Setting the flag after the submit is not a race: the reset is queued to this same thread, so
    // it cannot run before this method returns to the event loop.
    file_work_running_ = true;
    import_->setEnabled(false);
    export_->setEnabled(false);
    return true;
}

Database* StackProfilesPage::store() const {
    return stack_.store();
}

void StackProfilesPage::update_actions() {
    // Finished and skipped entries count as well: a Stack with 0 remaining and 3 completed can
    // still be saved.
    save_current_->setEnabled(stack_.remaining() + stack_.completed_count() +
                                  stack_.skipped_count() > 0);
}

void StackProfilesPage::refresh_profiles() {
    // takeAt hands over the layout item but not its widget, so the two are freed separately. A
    // stretch item has no widget and only the item is deleted.
    while (QLayoutItem* item = list_layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater leaves the card alive until control is back in the event loop, which
            // matters if one of its signals is still being handled. Hiding it keeps it from
            // showing among the new cards until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    cards_.clear();
    ids_.clear();
    update_actions();

    QList<Record> rows;
    QHash<qint64, QList<Record>> path_files;
    if (Database* db = store()) {
        try {
            rows = db->list_stack_profiles();
            path_files = db->list_stack_profile_path_files();
        } catch (const std::exception& e) {
            qCWarning(lcStackProfiles, "Stack profiles could not be read: %s", e.what());
            // If the second read throws, the rows of the first are dropped too, so no card appears
            // with a missing count that was never checked. The page then shows the same text as
            // for an empty store.
            rows.clear();
        }
    }
    for (const Record& row : rows) {
        const qint64 id = row.value(record::ID).toLongLong();
        int missing = 0;
        // The files are looked for on disk only for profiles that have any, which spares the
        // others the check.
        if (row.value(record::FILE_COUNT).toLongLong() > 0)
            missing = int(missing_profile_files(path_files.value(id)).size());
        auto* card = new StackProfileCard(row, missing, list_);
        connect(card, &StackProfileCard::load_requested, this, &StackProfilesPage::load_profile);
        connect(card, &StackProfileCard::menu_requested, this, &StackProfilesPage::open_menu);
        list_layout_->addWidget(card);
        // Cards and ids are appended together and must stay the same length and order, since
        // open_menu uses a position in one to index the other.
        cards_.append(card);
        ids_.append(id);
    }
    if (rows.isEmpty()) {
        auto* empty = new QLabel(i18n::get(u"stack.profiles_empty"_s), list_);
        empty->setObjectName(u"stackProfilesEmpty"_s);
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        empty->setStyleSheet(u"QLabel { color: "_s % TEXT_DIM % u"; font-size: 12px; }"_s);
        list_layout_->addWidget(empty, 1);
    } else {
        // The stretch takes the spare height, so a few cards stay at the top instead of spreading
        // out.
        list_layout_->addStretch(1);
    }
}

QList<qint64> StackProfilesPage::listed_ids() const {
    return ids_;
}

// An id that is not listed gives place -1: the menu then opens at the cursor, and both move
// entries are disabled.
void StackProfilesPage::open_menu(qint64 profile_id) {
    const qsizetype place = ids_.indexOf(profile_id);
    QPushButton* anchor = place >= 0 ? cards_.at(place)->menu_button() : nullptr;
    const bool has_entries =
        stack_.remaining() + stack_.completed_count() + stack_.skipped_count() > 0;

    // A child of the page, so a press in it is a press inside the panel.
    QMenu menu(this);
    menu.setObjectName(u"stackProfileMenuPopup"_s);
    menu.setStyleSheet(styles::menu_style());
    // The action is copied into the connection, so it outlives this local helper. The translation
    // key doubles as the entry's object name.
    const auto add = [&](const QString& key, bool enabled, std::function<void()> action) {
        QAction* entry = menu.addAction(i18n::get(key));
        entry->setObjectName(key);
        entry->setEnabled(enabled);
        // After the menu has closed: an action may open a dialog or rebuild the cards.
        connect(entry, &QAction::triggered, this, [this, action] {
            QMetaObject::invokeMethod(this, action, Qt::QueuedConnection);
        });
    };
    add(u"stack.load"_s, true, [this, profile_id] { load_profile(profile_id); });
    add(u"stack.edit_profile"_s, true, [this, profile_id] { edit_profile(profile_id); });
    add(u"common.rename"_s, true, [this, profile_id] { rename_profile(profile_id); });
    add(u"stack.duplicate"_s, true, [this, profile_id] { duplicate_profile(profile_id); });
    // Offered only for the profile the Stack has as its active one, and only while the Stack has
    // entries to store.
    add(u"stack.update_profile"_s, has_entries && stack_.active_profile_id() == profile_id,
        [this, profile_id] { update_profile_from_stack(profile_id); });
    menu.addSeparator();
    add(u"stack.move_up"_s, place > 0, [this, profile_id] { move_profile(profile_id, -1); });
    // With three cards the last has place 2, and 2 + 1 < 3 is false, so it cannot move down; place
    // 0 fails the test for moving up.
    add(u"stack.move_down"_s, place >= 0 && place + 1 < ids_.size(),
        [this, profile_id] { move_profile(profile_id, 1); });
    menu.addSeparator();
    add(u"common.delete"_s, true, [this, profile_id] { delete_profile(profile_id); });

    // Blocks until the menu closes, which is why the menu can be a local object.
    menu.exec(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos());
}

QString StackProfilesPage::failure_sentence(const std::exception& error, const QString& action) {
    // The cast works on the address, so a different error type gives null instead of throwing. A
    // taken name is an expected refusal and is logged as information.
    if (dynamic_cast<const StackProfileNameTakenError*>(&error)) {
        qCInfo(lcStackProfiles, "%s refused: %s", qUtf8Printable(action), error.what());
        return i18n::get(u"stack.profile_name_taken"_s);
    }
    return failure_text(error, u"errors.store_failed"_s, lcStackProfiles, qUtf8Printable(action));
}

void StackProfilesPage::show_error(const QString& title_key, const std::exception& error) {
    // The untranslated title key also serves as the action name in the log.
    dialogs::message(this, i18n::get(title_key), failure_sentence(error, title_key));
}

}  // namespace quarlo
