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

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

constexpr int BACKUP_HOURS_MAX = 168;
constexpr int BACKUP_KEEP_MAX = 30;

QPushButton* transfer_button(const QString& text, const QString& style, int height, const QString& name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFixedHeight(height);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

QLabel* backup_heading(const QString& text) {
    QLabel* label = settings_ui::text_label(text, QString(TEXT), 12);
    label->setStyleSheet(label->styleSheet() + u" font-weight: 600;"_s);
    return label;
}

QString backup_folder_style(bool set) {
    return u"font-size: 11px; color: "_s % (set ? ACCENT : TEXT_DIM) % u"; background: "_s % BG %
           u"; border: 1px solid "_s % BORDER % u"; border-radius: 6px; padding: 6px 10px;"_s;
}

QVariant transfer_value(const TransferOutcome& outcome) {
    return QVariantList{outcome.count, outcome.message, outcome.due_for_cleanup};
}

}  // namespace

QWidget* SettingsWindow::section_backup() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::literal(u"Automatic Backup"_s), 16);

    auto* folder_box = new QVBoxLayout;
    folder_box->setSpacing(6);
    folder_box->addWidget(backup_heading(i18n::literal(u"Backup Folder"_s)));
    backup_dir_lbl_ = settings_ui::text_label(QString(), QString(TEXT_DIM), 11);
    backup_dir_lbl_->setObjectName(u"settingsBackupFolder"_s);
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
    connect(now, &QPushButton::clicked, this, [this, now] { backup_now(now); });
    return card;
}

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
    if (folder_open_to_others(folder))
        msg_info(i18n::literal(u"Backup Folder"_s),
                 i18n::get(u"settings.folder_open_to_others"_s, {{u"folder"_s, path_run(QDir::toNativeSeparators(folder))}}));
}

void SettingsWindow::apply_backup_settings() {
    const int hours = backup_hours_input_ ? backup_hours_input_->value() : defaults::BACKUP_HOURS;
    const int keep = backup_keep_input_ ? backup_keep_input_->value() : defaults::BACKUP_KEEP;
    settings_.update({{keys::BACKUP_DIR, backup_dir_path_}, {keys::BACKUP_HOURS, hours}, {keys::BACKUP_KEEP, keep}});
    if (services_.backup_manager)
        services_.backup_manager->update_settings(backup_dir_path_, hours, keep);
}

void SettingsWindow::backup_now(QPushButton* button) {
    const QString title = i18n::literal(u"Back Up Now"_s);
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
    dialogs::message(this, title, dialogs::UserText{value.toList().value(1).toString()});
}

QWidget* SettingsWindow::section_export() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::literal(u"Export / Import"_s), 8);
    layout->addWidget(settings_ui::text_label(
        i18n::literal(u"Export clipboard history to JSON or CSV for backup or transfer to another machine."_s) % u'\n' %
            i18n::literal(u"Import merges items into the current history (duplicates are skipped)."_s),
        QString(TEXT_DIM), 11));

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
            connect(button, &QPushButton::clicked, this, [button, run = action.run] { run(button); });
            row->addWidget(button);
        }
        row->addStretch(1);
        layout->addLayout(row);
    }
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.export.privacy_warning"_s), QString(TEXT_DIM), 11));
    return card;
}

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
    submit_guarded([db, path, json] { return transfer_value(json ? export_json(*db, path) : export_csv(*db, path)); },
                   [this, title](const QVariant& value) { show_transfer_result(title, value); },
                   [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

void SettingsWindow::do_import(QPushButton* button, const QString& fmt) {
    const QString title = i18n::literal(u"Import"_s);
    Database* db = services_.db;
    if (!db) {
        msg_info(title, i18n::get(u"settings.database_unavailable"_s));
        return;
    }
    const bool json = fmt == u"json"_s;
    const QString path =
        qt_i18n::get_open_file_name(this, i18n::get(u"settings.import_file"_s, {{u"format"_s, json ? u"JSON"_s : u"CSV"_s}}),
                                    QString(), json ? u"JSON files (*.json)"_s : u"CSV files (*.csv)"_s);
    if (path.isEmpty())
        return;
    // Rows older than the age limit would go at the clean-up's next run, before the user could
    // keep them: it holds off from before the first row is stored until that is settled.
    const std::optional<int> age_limit = auto_delete_ ? std::optional<int>(age_hours_) : std::nullopt;
    if (age_limit)
        hold_cleanup(true);
    const bool taken = submit_guarded(
        [db, path, json, age_limit] {
            return transfer_value(json ? import_json(*db, path, age_limit) : import_csv(*db, path, age_limit));
        },
        [this, title, age_limit](const QVariant& value) {
            // The panel reloads before the message covers it.
            notify_data_changed();
            show_import_result(title, value, age_limit);
        },
        [this, title, age_limit](const QString& detail) {
            if (age_limit)
                hold_cleanup(false);
            msg_info(title, detail);
        },
        button);
    if (!taken && age_limit)
        hold_cleanup(false);
}

void SettingsWindow::show_import_result(const QString& title, const QVariant& value, std::optional<int> age_limit) {
    const QVariantList result = value.toList();
    const int due = result.value(2).toInt();
    if (!age_limit || due <= 0 || !auto_delete_) {
        if (age_limit)
            hold_cleanup(false);
        show_transfer_result(title, value);
        return;
    }
    const QString age = i18n::get(u"settings.export.age_hours"_s, {{u"count"_s, *age_limit}});
    const QString question = result.value(1).toString() % u"\n\n"_s %
                             i18n::get(u"settings.export.due_for_cleanup"_s, {{u"count"_s, due}, {u"age"_s, age}});
    if (dialogs::confirm(this, title, dialogs::UserText{question}, u"settings.export.turn_auto_delete_off"_s,
                         u"settings.export.keep_auto_delete"_s))
        turn_auto_delete_off();
    hold_cleanup(false);
}

void SettingsWindow::hold_cleanup(bool hold) {
    if (callbacks_.on_cleanup_hold)
        callbacks_.on_cleanup_hold(hold);
}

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
                       notify_data_changed();
                       show_transfer_result(title, value);
                   },
                   [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

}  // namespace quarlo
