// The Backup and Export pages: the backup folder and schedule, a backup on request, and the
// history and favorites written to files and merged back. The work runs on the task runner
// with its button disabled; each job's own message is shown when it ends.

#include "core/store/backup_manager.h"
#include "core/store/data_transfer.h"
#include "core/store/database.h"
#include "ui/kit/bounded_spin_box.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/settings/settings_styles.h"
#include "ui/settings/settings_window.h"
#include "utils/bidi_text.h"
#include "utils/config_manager.h"
#include "utils/file_ownership.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// These bounds go both to the reading of the stored numbers and to the spin boxes, so the two must
// keep using the same constants. 168 hours are seven days.
constexpr int BACKUP_HOURS_MAX = 168;
constexpr int BACKUP_KEEP_MAX = 30;

// The button starts without a parent; it gets one when its layout belongs to a widget, so a caller
// has to add it to a layout.
QPushButton* transfer_button(const QString& text, const QString& style, int height, const QString& name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFixedHeight(height);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

// setStyleSheet() replaces the whole sheet, so the weight is appended to what text_label() has
// set. This works while that sheet is a bare list of declarations ending in a semicolon.
QLabel* backup_heading(const QString& text) {
    QLabel* label = settings_ui::text_label(text, QString(TEXT), 12);
    label->setStyleSheet(label->styleSheet() + u" font-weight: 600;"_s);
    return label;
}

// The accent color marks a chosen folder, the dim one the hint shown in its place. The page uses
// it when it is built and again when a folder is picked.
QString backup_folder_style(bool set) {
    return u"font-size: 11px; color: "_s % (set ? ACCENT : TEXT_DIM) % u"; background: "_s % BG %
           u"; border: 1px solid "_s % BORDER % u"; border-radius: 6px; padding: 6px 10px;"_s;
}

// Packs the outcome as a list of count and message. backup_now() builds its list in the same
// order, because show_transfer_result() takes the text from index 1 for all the jobs.
QVariant transfer_value(const TransferOutcome& outcome) {
    return QVariantList{outcome.count, outcome.message};
}

// The largest history limit the History page offers.
constexpr int IMPORT_LIMIT_MAX = 100000;

}  // namespace

// Builds the card and sets the member pointers through which pick_backup_folder() and
// apply_backup_settings() later reach the folder label and the two spin boxes. The folder shown
// comes from backup_dir_path_, while the two numbers are read from the settings.
QWidget* SettingsWindow::section_backup() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::literal(u"Automatic Backup"_s), 16);

    auto* folder_box = new QVBoxLayout;
    folder_box->setSpacing(6);
    folder_box->addWidget(backup_heading(i18n::literal(u"Backup Folder"_s)));
    backup_dir_lbl_ = settings_ui::text_label(QString(), QString(TEXT_DIM), 11);
    backup_dir_lbl_->setObjectName(u"settingsBackupFolder"_s);
    // A folder name that happens to look like markup is shown letter by letter.
    backup_dir_lbl_->setTextFormat(Qt::PlainText);
    const bool set = !backup_dir_path_.isEmpty();
    backup_dir_lbl_->setText(set ? backup_dir_path_ : i18n::literal(u"Not set - click Choose Folder to pick one"_s));
    backup_dir_lbl_->setStyleSheet(backup_folder_style(set));
    folder_box->addWidget(backup_dir_lbl_);
    QPushButton* choose = transfer_button(i18n::literal(u"Choose Folder"_s), settings_ui::btn_style(QString(ACCENT)), 32,
                                          u"settingsBackupChoose"_s);
    folder_box->addWidget(choose);
    layout->addLayout(folder_box);

    layout->addWidget(settings_ui::separator_line());
    auto* schedule = new QVBoxLayout;
    schedule->setSpacing(8);
    schedule->addWidget(backup_heading(i18n::literal(u"Backup Schedule"_s)));
    const int hours = setting_int(settings_, keys::BACKUP_HOURS, defaults::BACKUP_HOURS, 1, BACKUP_HOURS_MAX);
    const int keep = setting_int(settings_, keys::BACKUP_KEEP, defaults::BACKUP_KEEP, 1, BACKUP_KEEP_MAX);
    // Changing a number stores nothing: Save Schedule and choosing a folder read them.
    backup_hours_input_ = new BoundedSpinBox;
    backup_hours_input_->setObjectName(u"settingsBackupHours"_s);
    // The range goes in before the value, because a Qt spin box cuts a value to the range it has
    // at that moment. The default range ends at 99, so a stored 120 hours would be lost in the
    // other order.
    backup_hours_input_->setRange(1, BACKUP_HOURS_MAX);
    backup_hours_input_->setValue(hours);
    backup_keep_input_ = new BoundedSpinBox;
    backup_keep_input_->setObjectName(u"settingsBackupKeep"_s);
    backup_keep_input_->setRange(1, BACKUP_KEEP_MAX);
    backup_keep_input_->setValue(keep);
    const std::pair<QString, BoundedSpinBox*> counters[] = {
        {i18n::literal(u"Backup interval (hours)"_s), backup_hours_input_},
        {i18n::literal(u"Backups to keep"_s), backup_keep_input_},
    };
    for (const auto& [label, counter] : counters) {
        auto* row = new QHBoxLayout;
        row->addWidget(settings_ui::text_label(label, QString(TEXT), 12), 1);
        row->addWidget(counter);
        schedule->addLayout(row);
        schedule->addWidget(settings_ui::held_number_hint(counter));
    }
    QPushButton* save = transfer_button(i18n::literal(u"Save Schedule"_s), settings_ui::btn_style(QString(ACCENT)), 32,
                                        u"settingsBackupSave"_s);
    schedule->addWidget(save);
    layout->addLayout(schedule);

    layout->addWidget(settings_ui::separator_line());
    auto* manual = new QVBoxLayout;
    manual->setSpacing(8);
    manual->addWidget(backup_heading(i18n::literal(u"Manual Backup"_s)));
    manual->addWidget(settings_ui::text_label(i18n::literal(u"Click the button below to create a backup right now."_s),
                                              QString(TEXT_DIM), 11));
    QPushButton* now = transfer_button(i18n::literal(u"Back Up Now"_s), settings_ui::btn_style(QString(ACCENT)), 32,
                                       u"settingsBackupNow"_s);
    manual->addWidget(now);
    manual->addWidget(settings_ui::text_label(
        i18n::literal(u"Backups are copies of the database file stored in the folder above."_s), QString(TEXT_DIM), 10, true));
    layout->addLayout(manual);

    connect(choose, &QPushButton::clicked, this, &SettingsWindow::pick_backup_folder);
    connect(save, &QPushButton::clicked, this, &SettingsWindow::apply_backup_settings);
    // The button is handed on so that it can be tied to the job it starts.
    connect(now, &QPushButton::clicked, this, [this, now] { backup_now(now); });
    return card;
}

// A cancelled dialog gives an empty name and changes nothing. Otherwise the folder is stored at
// once together with the numbers now in the spin boxes: hours changed from 24 to 6 but not yet
// saved are stored as 6.
void SettingsWindow::pick_backup_folder() {
    const QString folder = qt_i18n::get_existing_directory(this, u"Select Backup Folder"_s, QDir::homePath());
    if (folder.isEmpty())
        return;
    backup_dir_path_ = folder;
    if (backup_dir_lbl_) {
        backup_dir_lbl_->setText(folder);
        backup_dir_lbl_->setStyleSheet(backup_folder_style(true));
    }
    apply_backup_settings();
    // The folder is already stored at this point; the message informs the user and does not undo
    // the choice.
    if (folder_open_to_others(folder))
        msg_info(i18n::literal(u"Backup Folder"_s),
                 i18n::get(u"settings.folder_open_to_others"_s, {{u"folder"_s, path_run(QDir::toNativeSeparators(folder))}}));
}

// Writes the folder and both numbers in one update, then passes the same three values to the
// backup manager, if there is one, so that it works with what was stored. Where a spin box has not
// been built, the default number takes its place.
void SettingsWindow::apply_backup_settings() {
    const int hours = backup_hours_input_ ? backup_hours_input_->value() : defaults::BACKUP_HOURS;
    const int keep = backup_keep_input_ ? backup_keep_input_->value() : defaults::BACKUP_KEEP;
    settings_.update({{keys::BACKUP_DIR, backup_dir_path_}, {keys::BACKUP_HOURS, hours}, {keys::BACKUP_KEEP, keep}});
    if (services_.backup_manager)
        services_.backup_manager->update_settings(backup_dir_path_, hours, keep);
}

// Runs a backup with the manager's own settings, so numbers changed on the page but not saved play
// no part in it.
void SettingsWindow::backup_now(QPushButton* button) {
    const QString title = i18n::literal(u"Back Up Now"_s);
    // The job captures this pointer and not the window: it runs away from the user interface and
    // must touch no widget. The manager has to stay alive until the job has ended.
    BackupManager* manager = services_.backup_manager;
    if (!manager) {
        msg_info(title, i18n::get(u"settings.backup_manager_unavailable"_s));
        return;
    }
    submit_guarded(
        [manager] {
            const BackupManager::Result result = manager->run_now();
            return QVariantList{result.first, result.second};
        },
        [this, title](const QVariant& value) { show_transfer_result(title, value); },
        [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

// The jobs' messages are translated already and may name the user's files.
void SettingsWindow::show_transfer_result(const QString& title, const QVariant& value) {
    // A value that is not a list, or has no second entry, gives an empty text here instead of an
    // error.
    dialogs::message(this, title, dialogs::UserText{value.toList().value(1).toString()});
}

// Builds the buttons from a table with one entry per row, each with a style and its actions. The
// format words given here must match those that do_export() and do_import() compare with.
QWidget* SettingsWindow::section_export() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::literal(u"Export / Import"_s), 8);
    layout->addWidget(settings_ui::text_label(
        i18n::literal(u"Export clipboard history to JSON or CSV for backup or transfer to another machine."_s) % u'\n' %
            i18n::literal(u"Import merges items into the current history (duplicates are skipped)."_s),
        QString(TEXT_DIM), 11));

    // One button of the table. The function receives the button itself, because the button does
    // not exist yet when the table is written.
    struct Action {
        QString text;
        QString name;
        std::function<void(QPushButton*)> run;
    };
    const QString accent = settings_ui::btn_style(QString(ACCENT));
    const QString import_style = settings_ui::btn_style(u"#336655"_s);
    const QString dim = settings_ui::btn_style(QString(ACCENT_DIM));
    const std::pair<QString, QList<Action>> rows[] = {
        {accent,
         {{i18n::literal(u"Export JSON"_s), u"settingsExportJson"_s, [this](QPushButton* b) { do_export(b, u"json"_s); }},
          {i18n::literal(u"Export CSV"_s), u"settingsExportCsv"_s, [this](QPushButton* b) { do_export(b, u"csv"_s); }}}},
        {import_style,
         {{i18n::literal(u"Import JSON"_s), u"settingsImportJson"_s, [this](QPushButton* b) { do_import(b, u"json"_s); }},
          {i18n::literal(u"Import CSV"_s), u"settingsImportCsv"_s, [this](QPushButton* b) { do_import(b, u"csv"_s); }}}},
        {dim,
         {{i18n::get(u"settings.export.export_favorites"_s), u"settingsExportFavorites"_s,
           [this](QPushButton* b) { export_favorites(b); }},
          {i18n::get(u"settings.export.import_favorites"_s), u"settingsImportFavorites"_s,
           [this](QPushButton* b) { import_favorites(b); }}}},
    };
    for (const auto& [style, actions] : rows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (const Action& action : actions) {
            QPushButton* button = transfer_button(action.text, style, 30, action.name);
            // The function is copied into the connection, since the table is local and gone by the
            // time of the first click.
            connect(button, &QPushButton::clicked, this, [button, run = action.run] { run(button); });
            row->addWidget(button);
        }
        row->addStretch(1);
        layout->addLayout(row);
    }
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.export.privacy_warning"_s), QString(TEXT_DIM), 11));
    return card;
}

// Anything but "json" is exported as CSV. The suggested file name takes its ending from the format
// word itself, as in quarlo_clipboard_export.csv.
void SettingsWindow::do_export(QPushButton* button, const QString& fmt) {
    const QString title = i18n::literal(u"Export"_s);
    Database* db = services_.db;
    if (!db) {
        msg_info(title, i18n::get(u"settings.database_unavailable"_s));
        return;
    }
    const bool json = fmt == u"json"_s;
    const QString path = qt_i18n::get_save_file_name(
        this, i18n::get(u"settings.export_as"_s, {{u"format"_s, json ? u"JSON"_s : u"CSV"_s}}),
        u"quarlo_clipboard_export."_s + fmt, json ? u"JSON files (*.json)"_s : u"CSV files (*.csv)"_s);
    if (path.isEmpty())
        return;
    // The job holds its own copies of the path and the database pointer, because this method may
    // have returned before it runs. The database itself must outlive the job.
    submit_guarded([db, path, json] { return transfer_value(json ? export_json(*db, path) : export_csv(*db, path)); },
                   [this, title](const QVariant& value) { show_transfer_result(title, value); },
                   [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

// Imports in two jobs: the first only previews the file, and its callback starts the second
// through run_import(), after a question if the items do not all fit. The clean-up is on hold from
// before the first job until the end of the second, so each way out has to release it: a job not
// taken, a failed preview, a cancelled question and the ends of run_import(). Anything but "csv"
// is read as JSON.
void SettingsWindow::do_import(QPushButton* button, const QString& fmt) {
    const QString title = i18n::literal(u"Import"_s);
    Database* db = services_.db;
    if (!db) {
        msg_info(title, i18n::get(u"settings.database_unavailable"_s));
        return;
    }
    const bool csv = fmt == u"csv"_s;
    const QString path =
        qt_i18n::get_open_file_name(this, i18n::get(u"settings.import_file"_s, {{u"format"_s, csv ? u"CSV"_s : u"JSON"_s}}),
                                    QString(), csv ? u"CSV files (*.csv)"_s : u"JSON files (*.json)"_s);
    if (path.isEmpty())
        return;
    // What the history limit and the age clean-up would take is asked before anything is
    // stored: afterwards the rows would already be gone. The clean-up holds off until the
    // import has ended, so that what the answer was given on stays so.
    const std::optional<int> age_limit = auto_delete_ ? std::optional<int>(age_hours_) : std::nullopt;
    hold_cleanup(true);
    const bool taken = submit_guarded(
        [db, path, csv, age_limit] { return QVariant::fromValue(preview_history_import(*db, path, csv, age_limit)); },
        [this, title, path, csv, button](const QVariant& value) {
            const auto preview = value.value<HistoryImportPreview>();
            // Stays empty both when everything fits and when the user chose to make room; it holds
            // a value only after the answer to import just the newest items.
            std::optional<HistoryImportFit> fit;
            if (!preview.fits()) {
                const std::optional<std::optional<HistoryImportFit>> answer = ask_import_room(title, preview);
                if (!answer) {
                    hold_cleanup(false);
                    return;
                }
                fit = *answer;
            }
            // The hold passes to run_import(), which releases it, so it is not released here.
            run_import(button, path, csv, fit);
        },
        [this, title](const QString& detail) {
            hold_cleanup(false);
            msg_info(title, detail);
        },
        button);
    // Without a running job there is no callback to end the hold, so it ends here.
    if (!taken)
        hold_cleanup(false);
}

// The outer optional tells whether there was an answer, the inner one how to import. No outer
// value means cancelled, an empty inner value means that room was made for the items, and a filled
// one limits the import to what fits. The first answer changes settings before this method
// returns.
std::optional<std::optional<HistoryImportFit>> SettingsWindow::ask_import_room(const QString& title,
                                                                             const HistoryImportPreview& preview) {
    const int cap = int(setting_int(settings_, keys::HISTORY_MAX_ITEMS, defaults::HISTORY_MAX_ITEMS, 1, IMPORT_LIMIT_MAX));
    const bool short_of_room = preview.unpinned > preview.room;
    // Raises the limit by the number of missing places: a limit of 1000 with 1500 new items and
    // room for 200 gives 1000 + 1300 = 2300. The inner maximum keeps the limit from falling when
    // there is room to spare, and the result stops at 100000.
    const int raised = int(std::min<qint64>(IMPORT_LIMIT_MAX, cap + std::max<qint64>(0, preview.unpinned - preview.room)));
    QString text = i18n::get(u"settings.export.fit.question"_s) % u"\n\n"_s %
                   i18n::get(u"settings.export.fit.new_items"_s, {{u"count"_s, preview.unpinned}});
    if (short_of_room)
        text += u'\n' + i18n::get(u"settings.export.fit.room"_s, {{u"limit"_s, cap}, {u"count"_s, preview.room}});
    if (preview.too_old > 0) {
        const QString age = i18n::get(u"settings.export.age_hours"_s, {{u"count"_s, age_hours_}});
        text += u'\n' + i18n::get(u"settings.export.fit.too_old"_s, {{u"age"_s, age}, {u"count"_s, preview.too_old}});
    }
    // The first answer names just what it will change: the age clean-up when there are places
    // enough, otherwise the limit, and both when some items are also too old.
    const QString raise = !short_of_room ? i18n::get(u"settings.export.fit.age_off"_s)
                          : preview.too_old > 0
                              ? i18n::get(u"settings.export.fit.raise_limit_age_off"_s, {{u"limit"_s, raised}})
                              : i18n::get(u"settings.export.fit.raise_limit"_s, {{u"limit"_s, raised}});
    // The smaller of the free places and the items young enough to stay. Of 1500 new items with
    // 100 too old, room for 200 gives 200, and room for 2000 gives 1400.
    const qint64 fitting = std::min<qint64>(preview.room, preview.unpinned - preview.too_old);
    const QString newest = i18n::get(u"settings.export.fit.import_newest"_s, {{u"count"_s, fitting}});
    // The result is the position in the list of answers, so the cases must follow the order of
    // raise and newest. Any other number counts as no answer.
    switch (dialogs::choose(this, title, dialogs::UserText{text}, {raise, newest})) {
    case 0:
        if (short_of_room) {
            // When the field for the limit exists, the number is changed there, so that the screen
            // does not keep showing the old one. Without the field the setting is written
            // directly.
            if (auto* limit = findChild<QSpinBox*>(u"settingsMaxItems"_s))
                limit->setValue(raised);
            else
                settings_.set(keys::HISTORY_MAX_ITEMS, raised);
        }
        // Must happen while the clean-up is still on hold: if it were still on when the hold ends,
        // it could take the old items just imported.
        if (preview.too_old > 0)
            turn_auto_delete_off();
        return std::optional<HistoryImportFit>();
    case 1:
        // Carries the age limit in force now, for example 72 hours, or none when the age clean-up
        // is off.
        return std::optional(HistoryImportFit{auto_delete_ ? std::optional<int>(age_hours_) : std::nullopt});
    default:
        return std::nullopt;
    }
}

// Expects the clean-up to be on hold already and a database to be present, both seen to by
// do_import(). It releases the hold on success, on failure and when the job is not taken.
void SettingsWindow::run_import(QPushButton* button, const QString& path, bool csv,
                                const std::optional<HistoryImportFit>& fit) {
    const QString title = i18n::literal(u"Import"_s);
    Database* db = services_.db;
    const bool taken = submit_guarded(
        [db, path, csv, fit] { return transfer_value(csv ? import_csv(*db, path, fit) : import_json(*db, path, fit)); },
        [this, title](const QVariant& value) {
            // The hold ends before the message is shown, so the clean-up does not have to wait for
            // the user to close it.
            hold_cleanup(false);
            // The panel reloads before the message covers it.
            notify_data_changed();
            show_transfer_result(title, value);
        },
        [this, title](const QString& detail) {
            hold_cleanup(false);
            msg_info(title, detail);
        },
        button);
    // Otherwise the hold begun in do_import() would stay on, with no job left to end it.
    if (!taken)
        hold_cleanup(false);
}

// True begins the hold and false ends it. The callback is optional, and without it nothing is
// held. Each import must match its one true with one false, whichever way it ends.
void SettingsWindow::hold_cleanup(bool hold) {
    if (callbacks_.on_cleanup_hold)
        callbacks_.on_cleanup_hold(hold);
}

// Works like do_export(), but in JSON only and with no suggested file name. Without a database, or
// with the file dialog cancelled, it returns before any job is started.
void SettingsWindow::export_favorites(QPushButton* button) {
    Database* db = services_.db;
    if (!db)
        return;
    const QString title = i18n::get(u"settings.export.export_favorites"_s);
    const QString path = qt_i18n::get_save_file_name(this, title, QString(), u"JSON files (*.json)"_s);
    if (path.isEmpty())
        return;
    submit_guarded([db, path] { return transfer_value(export_favorites_json(*db, path)); },
                   [this, title](const QVariant& value) { show_transfer_result(title, value); },
                   [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

// Unlike do_import(), this is a single job: there is no preview, no question about room and no
// hold on the clean-up.
void SettingsWindow::import_favorites(QPushButton* button) {
    Database* db = services_.db;
    if (!db)
        return;
    const QString title = i18n::get(u"settings.export.import_favorites"_s);
    const QString path = qt_i18n::get_open_file_name(this, title, QString(), u"JSON files (*.json)"_s);
    if (path.isEmpty())
        return;
    submit_guarded([db, path] { return transfer_value(import_favorites_json(*db, path)); },
                   [this, title](const QVariant& value) {
                       // Sent before the message, as in run_import(), and whatever the outcome,
                       // since the count is not looked at.
                       notify_data_changed();
                       show_transfer_result(title, value);
                   },
                   [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

}  // namespace quarlo
