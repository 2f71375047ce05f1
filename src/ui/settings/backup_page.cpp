/*
 * Builds the settings card for scheduled and manual backups and carries its values between the
 * settings, the widgets and the backup manager. load() has to run before build(), which shows the
 * folder from backup_dir_path_, while the two schedule numbers are read from the settings in
 * build() itself. Choosing a folder and pressing Save Schedule both end in
 * apply_backup_settings(), which stores folder, interval and count together and hands the same
 * values to the manager. A manual backup is submitted as a job and reports its outcome in a
 * message.
 */
#include "ui/settings/backup_page.h"

#include "core/store/backup_manager.h"
#include "ui/kit/bounded_spin_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/settings/settings_styles.h"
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

// 168 hours is one week (7 * 24). The same limit bounds the value read from the settings and the
// range of the input box, so a stored number cannot fall outside what the box accepts.
constexpr int BACKUP_HOURS_MAX = 168;
constexpr int BACKUP_KEEP_MAX = 30;

// The weight is appended to the sheet text_label() made, because setStyleSheet() replaces the
// whole sheet and would otherwise drop the colour and size.
QLabel* backup_heading(const QString& text) {
    QLabel* label = settings_ui::text_label(text, QString(TEXT), 12);
    label->setStyleSheet(label->styleSheet() + u" font-weight: 600;"_s);
    return label;
}

// The two states differ in text colour alone: accent for a real path, dim for the hint shown while
// none is chosen. Padding and border stay the same, so switching does not move the layout.
QString backup_folder_style(bool set) {
    return u"font-size: 11px; color: "_s % (set ? ACCENT : TEXT_DIM) % u"; background: "_s % BG %
           u"; border: 1px solid "_s % BORDER % u"; border-radius: 6px; padding: 6px 10px;"_s;
}

}  // namespace

// An empty path stands for "no folder chosen" in the whole page.
void BackupPage::load() {
    backup_dir_path_ = setting_text(settings_, keys::BACKUP_DIR, QString());
}

QWidget* BackupPage::build() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::literal(u"Automatic Backup"_s), 16);

    auto* folder_box = new QVBoxLayout;
    folder_box->setSpacing(6);
    folder_box->addWidget(backup_heading(i18n::literal(u"Backup Folder"_s)));
    backup_dir_lbl_ = settings_ui::text_label(QString(), QString(TEXT_DIM), 11);
    backup_dir_lbl_->setObjectName(u"settingsBackupFolder"_s);
    // A folder name may contain characters such as < or &; plain text shows them as they are
    // instead of reading them as markup.
    backup_dir_lbl_->setTextFormat(Qt::PlainText);
    const bool set = !backup_dir_path_.isEmpty();
    backup_dir_lbl_->setText(set ? backup_dir_path_ : i18n::literal(u"Not set - click Choose Folder to pick one"_s));
    backup_dir_lbl_->setStyleSheet(backup_folder_style(set));
    folder_box->addWidget(backup_dir_lbl_);
    QPushButton* choose = settings_ui::push_button(i18n::literal(u"Choose Folder"_s),
                                                   settings_ui::btn_style(QString(ACCENT)), 32,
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
    // Label and box are paired so that one loop lays out both rows. The stretch of 1 on the label
    // gives it the spare width and keeps the boxes at the far edge.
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
    QPushButton* save = settings_ui::push_button(i18n::literal(u"Save Schedule"_s),
                                                 settings_ui::btn_style(QString(ACCENT)), 32, u"settingsBackupSave"_s);
    schedule->addWidget(save);
    layout->addLayout(schedule);

    layout->addWidget(settings_ui::separator_line());
    auto* manual = new QVBoxLayout;
    manual->setSpacing(8);
    manual->addWidget(backup_heading(i18n::literal(u"Manual Backup"_s)));
    manual->addWidget(settings_ui::text_label(i18n::literal(u"Click the button below to create a backup right now."_s),
                                              QString(TEXT_DIM), 11));
    QPushButton* now = settings_ui::push_button(i18n::literal(u"Back Up Now"_s),
                                                settings_ui::btn_style(QString(ACCENT)), 32, u"settingsBackupNow"_s);
    manual->addWidget(now);
    manual->addWidget(settings_ui::text_label(
        i18n::literal(u"Backups are copies of the database file stored in the folder above."_s), QString(TEXT_DIM), 10, true));
    layout->addLayout(manual);

    // The third connection needs a lambda because backup_now() takes the button, which it passes
    // on to submit_guarded().
    connect(choose, &QPushButton::clicked, this, &BackupPage::pick_backup_folder);
    connect(save, &QPushButton::clicked, this, &BackupPage::apply_backup_settings);
    connect(now, &QPushButton::clicked, this, [this, now] { backup_now(now); });
    return card;
}

// The choice is stored at once, together with whatever numbers the boxes hold: with the interval
// changed to 12 but not yet saved, choosing a folder stores the 12 as well. A cancelled dialog
// gives an empty string and changes nothing.
void BackupPage::pick_backup_folder() {
    const QString folder = qt_i18n::get_existing_directory(window(), u"Select Backup Folder"_s, QDir::homePath());
    if (folder.isEmpty())
        return;
    backup_dir_path_ = folder;
    // The QPointer turns null when the label is destroyed; the folder is then still stored, with
    // nothing to redraw.
    if (backup_dir_lbl_) {
        backup_dir_lbl_->setText(folder);
        backup_dir_lbl_->setStyleSheet(backup_folder_style(true));
    }
    apply_backup_settings();
    // This is a notice and not a refusal: the folder is already saved by the time it is shown.
    if (folder_open_to_others(folder))
        msg_info(i18n::literal(u"Backup Folder"_s),
                 i18n::get(u"settings.folder_open_to_others"_s, {{u"folder"_s, path_run(QDir::toNativeSeparators(folder))}}));
}

// Takes the numbers from the boxes, or the default ones when the boxes do not exist.
void BackupPage::apply_backup_settings() {
    const int hours = backup_hours_input_ ? backup_hours_input_->value() : defaults::BACKUP_HOURS;
    const int keep = backup_keep_input_ ? backup_keep_input_->value() : defaults::BACKUP_KEEP;
    // One update() call carries all three keys. The manager then gets the same values directly, so
    // it does not have to read them back from the settings; without a manager they are just
    // stored.
    settings_.update({{keys::BACKUP_DIR, backup_dir_path_}, {keys::BACKUP_HOURS, hours}, {keys::BACKUP_KEEP, keep}});
    if (services_.backup_manager)
        services_.backup_manager->update_settings(backup_dir_path_, hours, keep);
}

void BackupPage::backup_now(QPushButton* button) {
    const QString title = i18n::literal(u"Back Up Now"_s);
    BackupManager* manager = services_.backup_manager;
    if (!manager) {
        msg_info(title, i18n::get(u"settings.backup_manager_unavailable"_s));
        return;
    }
    // The job captures the manager and not the page, so it touches no widget while it runs. The
    // title is copied into both callbacks because they can run after this function has returned.
    submit_guarded(
        [manager] {
            const BackupManager::Result result = manager->run_now();
            // A job's result travels as a QVariant, so the pair is packed into a two-element list,
            // first before second, for show_job_message().
            return QVariantList{result.first, result.second};
        },
        [this, title](const QVariant& value) { show_job_message(title, value); },
        [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

QVariantMap BackupPage::defaults() const {
    return {{keys::BACKUP_DIR, QString()}, {keys::BACKUP_HOURS, 24}, {keys::BACKUP_KEEP, 7}};
}

// The path is cleared before the base reset because build() and apply_backup_settings() take the
// folder from this member and not from the settings; a leftover value would be shown or stored
// again.
void BackupPage::reset() {
    backup_dir_path_.clear();
    SettingsPage::reset();
}

}  // namespace quarlo
