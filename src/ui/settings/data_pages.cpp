// The Smart cleanup, File clipboard and Storage pages: the quality filters capture applies,
// one-off clean-up rules, the snapshot limit, and where the database lives and what it holds.
// Everything that reads or rewrites the store in bulk runs on the task runner.

#include "core/store/cleanup_scheduler.h"
#include "core/store/database.h"
#include "platform/clipboard_access.h"
#include "platform/desktop_opener.h"
#include "ui/items/item_texts.h"
#include "ui/kit/bounded_spin_box.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "ui/settings/settings_styles.h"
#include "ui/settings/settings_window.h"
#include "ui/settings/toggle.h"
#include "utils/bidi_text.h"
#include "utils/config_manager.h"
#include "utils/file_ownership.h"
#include "utils/foreign_file_error.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryFile>
#include <QUrl>

#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// change_db_path() appends this name to the chosen folder, so picking a folder that already holds
// such a file points the setting at that file.
constexpr char DB_FILE_NAME[] = "quarlo_clipboard_data.db";
// Quota limits in megabytes; 102400 is 100 * 1024. They bound both the value read from the
// settings and the range of the input box.
constexpr int QUOTA_MB_MIN = 100;
constexpr int QUOTA_MB_MAX = 102400;

// Ties a translation key to the setting it switches. The setting's key is held by reference, so an
// entry names one of the shared key constants without copying it.
struct SmartSwitch {
    const char* label;
    const QString& key;
};

// One manual clean-up button: the translation key of its label, the content type it removes and
// the age in days from which it does so. The content type also ends the button's object name, so
// it has to differ between rules.
struct CleanupRuleButton {
    const char* label;
    const char* content_type;
    int days;
};

const CleanupRuleButton CLEANUP_RULES[] = {
    {"settings.smart_cleanup.rule_old_links", "link", 30},
    {"settings.smart_cleanup.rule_old_images", "image", 7},
    {"settings.smart_cleanup.rule_old_files", "filepath", 15},
};

// Choices in megabytes, with 0 for off. The default limit has to be one of them: the combo box
// falls back to that entry, and findData() would give -1, an empty selection, if it were missing.
const int SNAPSHOT_LIMITS[] = {0, 10, 25, 70, 150};

QPushButton* data_button(const QString& text, const QString& style, int height, const QString& name = {}) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFixedHeight(height);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

// Shows a file path that may be longer than the card is wide. The text can be selected with the
// mouse, and it is plain text so that characters such as & in a path are not read as markup.
QLabel* path_box(const QString& path, QLatin1StringView color, const QString& name) {
    auto* label = new QLabel(path);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A minimum width of 0 with the Ignored policy makes the label take the width the card gives
    // it. Without this a long path with no place to wrap would push the card wider.
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setStyleSheet(u"font-family: Consolas, \"DejaVu Sans Mono\", monospace; font-size: 10px; color: "_s % color %
                         u"; background: "_s % BG % u"; border: 1px solid "_s % BORDER %
                         u"; border-radius: 5px; padding: 4px 8px;"_s);
    return label;
}

// A stored rule removed bytes: compact, rebuilding the file from the threshold on.
void compact_after_removal(Database& db, const DeletionSummary& summary) {
    // A removal that freed no payload bytes skips compaction altogether. A sum exactly at the
    // threshold already asks for the rebuild.
    if (summary.blob_bytes > 0)
        db.compact_storage(summary.blob_bytes >= CleanupScheduler::VACUUM_THRESHOLD_BYTES);
}

// A text by which two spellings of one path compare equal. canonicalFilePath() resolves links and
// dots but is empty for a file that does not exist, as with a database not created yet; the
// cleaned absolute path is used then, so /data/old/../x.db becomes /data/x.db.
QString same_file_key(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Whether a file can be created in `folder`: a database there could not be opened otherwise.
bool folder_accepts_files(const QString& folder) {
    // Creating a file tests what will really be needed, where permission flags can mislead, for
    // example on network shares. The X characters are replaced by random ones, so no existing file
    // is touched, and QTemporaryFile removes the probe when it goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(u".quarlo-write-test-XXXXXX"_s));
    return probe.open();
}

// A file of the database there that another user owns: the next start would refuse it.
QString foreign_database_file(const QString& path) {
    // The empty suffix is the database file itself; the others are the write-ahead log, shared
    // memory and rollback journal that SQLite keeps beside it. The first match is returned for the
    // message, and an empty string means there is none.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (owned_by_other_user(path + QLatin1String(suffix)))
            return path + QLatin1String(suffix);
    }
    return {};
}

}  // namespace

// The switches and the minimum length write straight to the settings as they change. The manual
// rules below them delete stored items and are therefore left out when there is no database.
QWidget* SettingsWindow::section_smart_cleanup() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::get(u"settings.smart_cleanup.title"_s), 10);
    const SmartSwitch switches[] = {
        {"settings.smart_cleanup.skip_similar", keys::SMART_SKIP_SIMILAR_TEXT},
        {"settings.smart_cleanup.ignore_whitespace", keys::SMART_IGNORE_WHITESPACE},
        {"settings.smart_cleanup.ignore_tracking", keys::SMART_IGNORE_URL_TRACKING},
        {"settings.smart_cleanup.ignore_trailing_slash", keys::SMART_IGNORE_URL_TRAILING_SLASH},
        {"settings.smart_cleanup.skip_whitespace", keys::SMART_SKIP_WHITESPACE_ONLY},
        {"settings.smart_cleanup.skip_punctuation", keys::SMART_SKIP_PUNCTUATION_ONLY},
        {"settings.smart_cleanup.skip_single_char", keys::SMART_SKIP_SINGLE_CHAR},
        {"settings.smart_cleanup.skip_short_numbers", keys::SMART_SKIP_SHORT_NUMBERS},
    };
    // The setting's key becomes part of the object name, which gives each switch a name of its
    // own.
    for (const SmartSwitch& entry : switches)
        toggle_row(layout, i18n::get(QString::fromLatin1(entry.label)), entry.key)
            ->setObjectName(u"settingsToggle_"_s + entry.key);

    auto* length_row = new QHBoxLayout;
    length_row->addWidget(settings_ui::text_label(i18n::get(u"settings.smart_cleanup.min_length"_s), QString(TEXT), 12), 1);
    auto* min_length = new BoundedSpinBox;
    min_length->setObjectName(u"settingsMinTextLength"_s);
    min_length->setRange(0, 500);
    // The value is set before valueChanged is connected, so filling the box does not write the
    // setting back.
    min_length->setValue(setting_int(settings_, keys::SMART_MIN_TEXT_LENGTH, 0, 0, 500));
    // Without keyboard tracking the signal waits until the entry is finished: typing 120 stores
    // 120 once instead of 1, 12 and 120.
    min_length->setKeyboardTracking(false);
    length_row->addWidget(min_length);
    layout->addLayout(length_row);
    layout->addWidget(settings_ui::held_number_hint(min_length));
    connect(min_length, &QSpinBox::valueChanged, this,
            [this](int value) { settings_.set(keys::SMART_MIN_TEXT_LENGTH, value); });

    if (!services_.db)
        return card;
    layout->addWidget(settings_ui::title(i18n::get(u"settings.smart_cleanup.manual_rules"_s)));
    for (const CleanupRuleButton& rule : CLEANUP_RULES) {
        const QString label = i18n::get(QString::fromLatin1(rule.label));
        QPushButton* button = data_button(label, settings_ui::btn_style(QString(ACCENT_DIM)), 30,
                                          u"settingsCleanupRule_"_s + QLatin1StringView(rule.content_type));
        // The click comes long after the loop has ended, so the handler captures copies of the
        // type, the days and the label and not the loop's own variables.
        const QString type = QString::fromLatin1(rule.content_type);
        const int days = rule.days;
        connect(button, &QPushButton::clicked, this,
                [this, button, label, type, days] { run_cleanup_rule(button, label, type, days); });
        layout->addWidget(button);
    }
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.smart_cleanup.rules_note"_s), QString(TEXT_DIM), 11));
    return card;
}

// Asks first, then deletes and compacts in one job, and refreshes the window when the job has
// finished. A declined question leaves the store untouched.
void SettingsWindow::run_cleanup_rule(QPushButton* button, const QString& label, const QString& content_type, int days) {
    Database* db = services_.db;
    if (!db)
        return;
    const QString title = i18n::get(u"settings.smart_cleanup.run_rule"_s);
    if (!dialogs::confirm(this, title, i18n::get(u"settings.smart_cleanup.run_rule_confirm"_s, {{u"rule"_s, label}}),
                          u"common.yes"_s, u"common.cancel"_s, true))
        return;
    // The job captures the database and plain values but not the window, so it touches no widget
    // while it runs.
    submit_guarded(
        [db, content_type, days] {
            CleanupRule rule;
            rule.content_type = content_type;
            rule.older_than_days = days;
            // Pinned items and favourites are kept whatever their age. The old links rule, for
            // example, asks for items of type "link" older than 30 days and still spares those two
            // groups.
            rule.keep_pinned = true;
            rule.keep_favorites = true;
            const DeletionSummary summary = db->cleanup_by_rule(rule);
            // Compacting in the same job keeps this disk work away from the interface too, and the
            // sizes read afterwards already reflect it.
            compact_after_removal(*db, summary);
            return QVariant(summary.count);
        },
        [this](const QVariant& count) {
            // Other views are told of the change and new sizes are requested before the message is
            // shown.
            notify_data_changed();
            refresh_storage_stats_label();
            msg_info(i18n::get(u"settings.smart_cleanup.run_rule"_s),
                     i18n::get(u"settings.smart_cleanup.removed"_s, {{u"count"_s, count}}));
        },
        [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

QWidget* SettingsWindow::section_file_clipboard() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::get(u"settings.file_clipboard.title"_s), 10);
    auto* row = new QHBoxLayout;
    row->addWidget(settings_ui::text_label(i18n::get(u"settings.file_clipboard.snapshot_limit"_s), QString(TEXT), 12), 1);
    auto* limits = new NoWheelComboBox;
    limits->setObjectName(u"settingsSnapshotLimit"_s);
    limits->setStyleSheet(styles::combo_style(false, 112));
    limits->setMinimumWidth(112);
    for (int mb : SNAPSHOT_LIMITS)
        limits->addItem(mb == 0 ? i18n::get(u"settings.file_clipboard.snapshot_limits.off"_s)
                                : i18n::get(u"settings.file_clipboard.snapshot_limits.mb"_s, {{u"size"_s, mb}}),
                        mb);
    // Absent counts as 70, empty as off; any other value shows the 70 entry.
    const QVariant stored = settings_.get(keys::FILE_SNAPSHOT_LIMIT_MB, defaults::FILE_SNAPSHOT_LIMIT_MB);
    // The stored value may be a number or text, so it is first brought to an optional number; no
    // value means it could not be read as one.
    std::optional<double> number = variant_to_number(stored);
    // A string of nothing but spaces counts as empty too, and so as off.
    if (stored.typeId() == QMetaType::QString && stored.toString().trimmed().isEmpty())
        number = 0;
    // The cast drops any fraction, and the comparison on the next line then rejects such values:
    // 25.5 becomes 25, which is not equal, so the default entry is shown. 25 passes and finds its
    // own entry. 30 passes as a whole number but is not in the list, so the search gives -1 and
    // the fallback picks the default.
    const int wanted = number ? int(*number) : defaults::FILE_SNAPSHOT_LIMIT_MB;
    const int index = limits->findData(number && *number == wanted ? wanted : defaults::FILE_SNAPSHOT_LIMIT_MB);
    limits->setCurrentIndex(index >= 0 ? index : limits->findData(defaults::FILE_SNAPSHOT_LIMIT_MB));
    // activated fires for a choice by the user and not for setCurrentIndex(), so showing the
    // fallback entry does not overwrite the stored value.
    connect(limits, &QComboBox::activated, this,
            [this, limits](int i) { settings_.set(keys::FILE_SNAPSHOT_LIMIT_MB, limits->itemData(i).toInt()); });
    row->addWidget(limits);
    layout->addLayout(row);
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.file_clipboard.limit_note"_s), QString(TEXT_DIM), 11));
    if (services_.db) {
        QPushButton* clear = data_button(i18n::get(u"settings.file_clipboard.clear_snapshots"_s),
                                         settings_ui::btn_style(QString(RED), QString(RED_DIM), u"#FFB3B3"_s), 30,
                                         u"settingsClearSnapshots"_s);
        // The button is passed along because submit_guarded() takes it with the job.
        connect(clear, &QPushButton::clicked, this, [this, clear] { clear_file_snapshots(clear); });
        layout->addWidget(clear);
    }
    return card;
}

// Follows the same course as run_cleanup_rule(): confirm, one job for removal and compaction, then
// refresh and report the count.
void SettingsWindow::clear_file_snapshots(QPushButton* button) {
    Database* db = services_.db;
    if (!db)
        return;
    const QString title = i18n::get(u"settings.file_clipboard.clear_snapshots"_s);
    if (!dialogs::confirm(this, title, i18n::get(u"settings.file_clipboard.clear_confirm"_s), u"common.yes"_s,
                          u"common.cancel"_s, true))
        return;
    submit_guarded(
        [db] {
            const DeletionSummary summary = db->clear_file_snapshots();
            // The rebuild is asked for as soon as any bytes were freed, without the threshold that
            // compact_after_removal() applies. With nothing freed, compact_storage() is still
            // called, but with false.
            db->compact_storage(summary.blob_bytes > 0);
            return QVariant(summary.count);
        },
        [this, title](const QVariant& count) {
            refresh_storage_stats_label();
            notify_data_changed();
            msg_info(title, i18n::get(u"settings.file_clipboard.cleared"_s, {{u"count"_s, count}}));
        },
        [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

// Shows where the database is and how large its parts are, and offers to compact it, limit it or
// place it elsewhere. Sizes, optimizing and the quota need an open database and are left out
// without one; the path buttons are there in both cases.
QWidget* SettingsWindow::section_storage() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::get(u"settings.storage.title"_s), 8);

    // The path of the open database comes first, since the configured one may differ until the
    // next start. The open and copy buttons below capture this text, so they stay with the
    // database in use after another path is chosen.
    const QString current = services_.db ? services_.db->path() : get_db_path();
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.storage.current_path"_s), QString(TEXT_DIM), 10));
    storage_current_path_label_ = path_box(current, ACCENT, u"settingsStorageCurrentPath"_s);
    layout->addWidget(storage_current_path_label_);
    // The title and box for the pending path are built in any case; show_pending_db_path() decides
    // whether they are visible.
    storage_pending_title_ = settings_ui::text_label(i18n::get(u"settings.storage.pending_path"_s), QString(TEXT_DIM), 10);
    layout->addWidget(storage_pending_title_);
    storage_pending_path_label_ = path_box(QString(), TEXT_DIM, u"settingsStoragePendingPath"_s);
    layout->addWidget(storage_pending_path_label_);
    const QString configured = setting_text(settings_, keys::DB_PATH, QString());
    show_pending_db_path(configured.isEmpty() ? current : configured);

    if (services_.db) {
        storage_stats_label_ = settings_ui::text_label(QString(), QString(TEXT_DIM), 11);
        storage_stats_label_->setObjectName(u"settingsStorageStats"_s);
        storage_stats_label_->setTextFormat(Qt::PlainText);
        layout->addWidget(storage_stats_label_);
        // This has to follow the creation of the label, because the refresh returns at once while
        // storage_stats_label_ is null. The line stays empty until the job answers.
        refresh_storage_stats_label();
        QPushButton* optimize = data_button(i18n::get(u"settings.storage.optimize"_s),
                                            settings_ui::btn_style(QString(ACCENT_DIM)), 32, u"settingsOptimize"_s);
        connect(optimize, &QPushButton::clicked, this, [this, optimize] { optimize_storage(optimize); });
        layout->addWidget(optimize);

        auto* quota_row = new QHBoxLayout;
        quota_row->addWidget(settings_ui::text_label(i18n::get(u"settings.storage.quota"_s), QString(TEXT), 12), 1);
        const bool quota_on = setting_bool(settings_, keys::STORAGE_QUOTA_ENABLED, defaults::STORAGE_QUOTA_ENABLED);
        auto* quota_toggle = new Toggle(quota_on);
        quota_toggle->setObjectName(u"settingsQuotaToggle"_s);
        auto* quota = new BoundedSpinBox;
        quota->setObjectName(u"settingsQuotaMb"_s);
        quota->setRange(QUOTA_MB_MIN, QUOTA_MB_MAX);
        // Filling the translated unit text with an empty size leaves just the unit, which the box
        // shows after its number.
        quota->setSuffix(i18n::get(u"units.megabytes"_s, {{u"size"_s, QString()}}));
        quota->setMinimumWidth(120);
        quota->setValue(setting_int(settings_, keys::STORAGE_QUOTA_MB, defaults::STORAGE_QUOTA_MB, QUOTA_MB_MIN, QUOTA_MB_MAX));
        // With the quota off the box is greyed out but keeps its number, so switching the quota on
        // again brings the same limit back.
        quota->setEnabled(quota_on);
        // Typing 2048 stores one value when the entry is finished, not the steps on the way. As
        // above, the number is set before the signal is connected.
        quota->setKeyboardTracking(false);
        connect(quota_toggle, &Toggle::toggled, this, [this, quota](bool on) {
            settings_.set(keys::STORAGE_QUOTA_ENABLED, on);
            quota->setEnabled(on);
        });
        connect(quota, &QSpinBox::valueChanged, this, [this](int mb) { settings_.set(keys::STORAGE_QUOTA_MB, mb); });
        quota_row->addWidget(quota);
        quota_row->addWidget(quota_toggle);
        layout->addLayout(quota_row);
        layout->addWidget(settings_ui::held_number_hint(quota));
        auto* preview_line = settings_ui::text_label(QString(), QString(TEXT_DIM), 11);
        preview_line->setObjectName(u"settingsQuotaPreview"_s);
        layout->addWidget(preview_line);
        QPushButton* preview = data_button(i18n::get(u"settings.storage.preview_cleanup"_s), styles::btn_ghost(), 30,
                                           u"settingsQuotaPreviewButton"_s);
        // The button carries the quota box and the result line as properties, so
        // preview_quota_cleanup() can find both from the button alone.
        preview->setProperty("quotaBox", QVariant::fromValue<QObject*>(quota));
        preview->setProperty("previewLine", QVariant::fromValue<QObject*>(preview_line));
        connect(preview, &QPushButton::clicked, this, [this, preview] { preview_quota_cleanup(preview); });
        layout->addWidget(preview);
    }

    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const QString accent = settings_ui::btn_style(QString(ACCENT));
    QPushButton* open_folder = data_button(i18n::get(u"settings.storage.open_folder"_s), accent, 32, u"settingsOpenDataFolder"_s);
    QPushButton* copy_path = data_button(i18n::get(u"settings.storage.copy_path"_s), accent, 32, u"settingsCopyDbPath"_s);
    QPushButton* change = data_button(i18n::get(u"settings.storage.change_path"_s), accent, 32, u"settingsChangeDbPath"_s);
    grid->addWidget(open_folder, 0, 0);
    grid->addWidget(copy_path, 0, 1);
    grid->addWidget(change, 1, 0, 1, 2);
    layout->addLayout(grid);
    QPushButton* use_default = data_button(i18n::get(u"settings.storage.use_default_location"_s), styles::btn_ghost(), 28,
                                           u"settingsDefaultDbPath"_s);
    layout->addWidget(use_default);
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.storage.restart_note"_s), QString(TEXT_DIM), 10, true));

    // Both handlers hold their own copy of the path, as the local variable is gone by the time of
    // a click.
    connect(open_folder, &QPushButton::clicked, this, [this, current] { open_data_folder(current); });
    connect(copy_path, &QPushButton::clicked, this, [this, current] {
        // New content, outside the self-copy guard: it is captured like any copy.
        if (!services_.clipboard)
            return;
        // The clipboard takes over the data object, so a new one is made for each click.
        auto data = std::make_unique<QMimeData>();
        data->setText(current);
        services_.clipboard->write(std::move(data));
    });
    connect(change, &QPushButton::clicked, this, &SettingsWindow::change_db_path);
    connect(use_default, &QPushButton::clicked, this, &SettingsWindow::reset_db_path);
    return card;
}

// Used when the page is built and again after the path was changed or reset. The text is set even
// when the two labels end up hidden.
void SettingsWindow::show_pending_db_path(const QString& pending) {
    if (!storage_pending_path_label_ || !storage_pending_title_)
        return;
    const QString current = services_.db ? services_.db->path() : get_db_path();
    storage_pending_path_label_->setText(pending);
    // Files are compared, not spellings: /data/x.db and /data/./x.db are the same file, so nothing
    // is shown as pending.
    const bool differs = same_file_key(pending) != same_file_key(current);
    storage_pending_title_->setVisible(differs);
    storage_pending_path_label_->setVisible(differs);
}

// Requests new sizes and returns without waiting for them. It does nothing without a database or
// before the label exists, so the handlers that call it need not check.
void SettingsWindow::refresh_storage_stats_label() {
    Database* db = services_.db;
    if (!db || !storage_stats_label_)
        return;
    // Every row is read under the store's lock, which a VACUUM or an import can hold for
    // seconds: the line fills in when the answer comes.
    const int generation = ++storage_stats_generation_;
    const bool taken = task_runner_.submit(
        [db] { return QVariant::fromValue(db->storage_stats()); },
        [this, generation](const QVariant& value) {
            // An answer that a newer request has overtaken is dropped: if requests 5 and 6 are
            // both running, the counter stands at 6 and the answer to 5 is ignored even when it
            // comes last. The label is checked again because it can be gone by then.
            if (generation != storage_stats_generation_ || !storage_stats_label_)
                return;
            const StorageStats stats = value.value<StorageStats>();
            // Makes one "name: size" row from a translation key and a byte count; the rows are
            // joined with line breaks below.
            const auto line = [](const char* key, qint64 bytes) -> QString {
                return i18n::get(QString::fromLatin1(key)) % u": "_s % items::format_bytes(bytes);
            };
            storage_stats_label_->setText(QStringList{
                line("settings.storage.database", stats.database_bytes),
                line("settings.storage.images", stats.image_bytes),
                line("settings.storage.file_snapshots", stats.file_snapshot_bytes),
                line("settings.storage.text_link_payload", stats.text_bytes),
                line("settings.storage.reclaimable_estimate", stats.reclaimable_estimate_bytes),
            }.join(u'\n'));
        },
        [](const QString& detail) { qCWarning(lcSettings, "Storage stats refresh failed: %s", qUtf8Printable(detail)); });
    // A refused job leaves the label as it was and is worth no more than a debug line, since it is
    // a matter of the runner having stopped and not of the store.
    if (!taken)
        qCDebug(lcSettings, "Storage stats unavailable: %s", "the task runner has stopped");
}

// Asks for the full rebuild however little there is to gain, because the user requested it.
void SettingsWindow::optimize_storage(QPushButton* button) {
    Database* db = services_.db;
    if (!db)
        return;
    const QString title = i18n::get(u"settings.storage.title"_s);
    submit_guarded(
        [db] {
            db->compact_storage(true);
            // The job has no figure to report, so the value just fills the result and the callback
            // ignores it.
            return QVariant(true);
        },
        [this, title](const QVariant&) {
            refresh_storage_stats_label();
            msg_info(title, i18n::get(u"settings.storage.optimized"_s));
        },
        [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

// Works in two jobs with a question between them: the first lists what would have to go to meet
// the quota, and the second deletes that list if the user agrees. Nothing is deleted by the
// preview itself.
void SettingsWindow::preview_quota_cleanup(QPushButton* button) {
    Database* db = services_.db;
    // The properties hold plain QObject pointers; qobject_cast gives null for a missing or
    // different object, and without a quota box there is nothing to compute.
    auto* quota = qobject_cast<QSpinBox*>(button->property("quotaBox").value<QObject*>());
    // The label can be destroyed while the job runs, so it is held in a QPointer and checked
    // before the answer is written to it.
    QPointer<QLabel> line = qobject_cast<QLabel*>(button->property("previewLine").value<QObject*>());
    if (!db || !quota)
        return;
    // Widening to qint64 comes before the multiplication: the largest quota, 102400 MB, is
    // 107374182400 bytes, far beyond a 32-bit int. The number is taken from the box, so the
    // preview works with what is displayed.
    const qint64 quota_bytes = qint64(quota->value()) * 1024 * 1024;
    const QString title = i18n::get(u"settings.storage.quota"_s);
    // The first callback needs the button again for the second job, and by then it may have been
    // destroyed.
    QPointer<QPushButton> guarded = button;
    // Both jobs report errors in the same way, so the handler is copied into each of them.
    auto failed = [this, title](const QString& detail) { msg_info(title, detail); };
    submit_guarded(
        [db, quota_bytes] { return QVariant::fromValue(db->quota_cleanup_preview(quota_bytes)); },
        [this, db, line, guarded, title, failed](const QVariant& value) {
            const QuotaPreview preview = value.value<QuotaPreview>();
            // The line is filled in before the question, so the count and size can be seen while
            // deciding. A count of zero is shown too, and the question is then skipped.
            if (line)
                line->setText(i18n::get(u"settings.storage.cleanup_preview"_s,
                                        {{u"count"_s, preview.count}, {u"size"_s, items::format_bytes(preview.estimated_bytes)}}));
            if (preview.count <= 0 ||
                !dialogs::confirm(this, title, i18n::get(u"settings.storage.cleanup_confirm"_s, {{u"count"_s, preview.count}}),
                                  u"common.yes"_s, u"common.no"_s, true))
                return;
            // The second job gets exactly the items the preview counted. Items captured while the
            // question was open are not added to the deletion.
            const QList<qint64> ids = preview.item_ids;
            submit_guarded(
                [db, ids] {
                    const DeletionSummary summary = db->apply_quota_cleanup(ids);
                    // Small removals are compacted without the full rebuild here, by the same
                    // threshold as the manual rules.
                    compact_after_removal(*db, summary);
                    return QVariant(summary.count);
                },
                [this](const QVariant&) {
                    refresh_storage_stats_label();
                    notify_data_changed();
                },
                failed, guarded);
        },
        failed, button);
}

// Changes the setting and nothing else: no file is moved, and the open database stays in use. The
// folder is checked before the setting is written, so a rejected folder leaves the previous path
// in force.
void SettingsWindow::change_db_path() {
    const QString folder = qt_i18n::get_existing_directory(this, u"Select Database Folder"_s, QDir::homePath());
    if (folder.isEmpty())
        return;
    if (!folder_accepts_files(folder)) {
        msg_info(i18n::get(u"settings.storage.change_path"_s),
                 i18n::get(u"settings.storage.folder_not_writable"_s, {{u"folder"_s, path_run(QDir::toNativeSeparators(folder))}}));
        return;
    }
    // The user picks a folder, but the setting holds the full path of the file in it.
    const QString path = QDir(folder).filePath(QString::fromLatin1(DB_FILE_NAME));
    // This runs on the final path because it looks at the database file and its companions, not at
    // the folder.
    if (const QString foreign = foreign_database_file(path); !foreign.isEmpty()) {
        msg_info(i18n::get(u"settings.storage.change_path"_s), QString::fromUtf8(ForeignFileError(foreign).what()));
        return;
    }
    // When the settings file cannot be written, the page goes on showing the previous state and
    // the failure goes to the log.
    if (!settings_.set(keys::DB_PATH, path)) {
        qCWarning(lcSettings, "Change db path failed: %s", "the settings file could not be written");
        return;
    }
    // The labels follow after the setting is stored, so a path appears as pending once it has
    // really been saved.
    show_pending_db_path(path);
    QString body = i18n::get(u"settings.path_changed_body"_s, {{u"path"_s, path_run(path)}});
    // The notice about folder access is added to the same message, after a blank line, so the user
    // gets one dialog and not two. It does not undo the choice.
    if (folder_open_to_others(folder))
        body += u"\n\n"_s + i18n::get(u"settings.folder_open_to_others"_s, {{u"folder"_s, path_run(QDir::toNativeSeparators(folder))}});
    msg_info(i18n::get(u"settings.path_changed_title"_s), body);
}

// The key is removed instead of being set to the default path, so no fixed path stays behind in
// the settings.
void SettingsWindow::reset_db_path() {
    if (!settings_.remove(keys::DB_PATH)) {
        qCWarning(lcSettings, "Reset db path failed: %s", "the settings file could not be written");
        return;
    }
    // If the open database is already at the default location, both paths compare equal and the
    // pending lines disappear.
    show_pending_db_path(paths::default_db_path());
    msg_info(i18n::get(u"settings.path_reset_title"_s), i18n::get(u"settings.path_reset_body"_s));
}

// Takes the path of the database file and opens the folder around it.
void SettingsWindow::open_data_folder(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath() also succeeds for a folder that exists, so this creates it just when it is missing.
    // If that fails the desktop is not asked to open anything, and either failure ends in the log
    // without a message.
    if (!QDir().mkpath(folder) || !desktop_opener().show_in_folder(folder))
        qCWarning(lcSettings, "Could not open folder: %s", qUtf8Printable(folder));
}

}  // namespace quarlo
