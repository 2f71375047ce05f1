/*
 * Shows where the database lives and how much space it takes, and lets the user compact it, set a
 * quota or choose another location. A new location is only written to the settings: the open
 * database stays where it is, and the page shows the pending path beside the current one while
 * they differ. Slow store work runs as tasks whose later callbacks update the labels. Deletions
 * hand their summary to a shared compaction step, which the smart cleanup page uses too.
 */
#include "ui/settings/storage_page.h"

#include "core/store/cleanup_scheduler.h"
#include "core/store/database.h"
#include "platform/clipboard_access.h"
#include "platform/desktop_opener.h"
#include "ui/items/item_texts.h"
#include "ui/kit/bounded_spin_box.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "ui/settings/settings_page_context.h"
#include "ui/settings/settings_styles.h"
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

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// The user picks only a folder; this name is appended to it.
constexpr char DB_FILE_NAME[] = "quarlo_clipboard_data.db";
// Quota limits in megabytes, used both for the box and for reading the stored value, so the two
// cannot drift apart.
constexpr int QUOTA_MB_MIN = 100;
constexpr int QUOTA_MB_MAX = 102400;

// A selectable box for a file path. Plain text keeps a path with angle brackets from being read as
// markup, and the ignored horizontal size hint keeps a long path from widening the card.
QLabel* path_box(const QString& path, QLatin1StringView color, const QString& name) {
    auto* label = new QLabel(path);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setStyleSheet(u"font-family: Consolas, \"DejaVu Sans Mono\", monospace; font-size: 10px; color: "_s % color %
                         u"; background: "_s % BG % u"; border: 1px solid "_s % BORDER %
                         u"; border-radius: 5px; padding: 4px 8px;"_s);
    return label;
}

// Gives a key for comparing two paths. The canonical path resolves links and dots, but Qt returns
// it empty for a file that does not exist, which is normal for a location just chosen; then the
// cleaned absolute path is used.
QString same_file_key(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Whether a file can be created in `folder`: a database there could not be opened otherwise.
bool folder_accepts_files(const QString& folder) {
    // Tries a real file instead of reading permission flags. Qt replaces the X's with a unique
    // name, so no existing file is hit, and removes the file when the probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(u".quarlo-write-test-XXXXXX"_s));
    return probe.open();
}

// A file of the database there that another user owns: the next start would refuse it.
QString foreign_database_file(const QString& path) {
    // The empty suffix is the database itself; the others are the files SQLite keeps beside it.
    // The first match is returned so the message can name it, and an empty result means none was
    // found.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        if (owned_by_other_user(path + QLatin1String(suffix)))
            return path + QLatin1String(suffix);
    }
    return {};
}

}  // namespace

// Compacts only when the removal freed blob bytes, so deleting plain text rows alone does not
// trigger it. The flag passed on is true from the vacuum threshold upwards, the threshold itself
// included. It runs inside the calling task, because compaction can take long.
void StoragePage::compact_after_removal(Database& db, const DeletionSummary& summary) {
    if (summary.blob_bytes > 0)
        db.compact_storage(summary.blob_bytes >= CleanupScheduler::VACUUM_THRESHOLD_BYTES);
}

QWidget* StoragePage::build() {
    QWidget* card = settings_ui::card();
    QVBoxLayout* layout = settings_ui::titled_layout(card, i18n::get(u"settings.storage.title"_s), 8);

    // The open database is asked first, since after a change of location the configured path may
    // already differ from the one in use.
    const QString current = services_.db ? services_.db->path() : get_db_path();
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.storage.current_path"_s), QString(TEXT_DIM), 10));
    storage_current_path_label_ = path_box(current, ACCENT, u"settingsStorageCurrentPath"_s);
    layout->addWidget(storage_current_path_label_);
    storage_pending_title_ = settings_ui::text_label(i18n::get(u"settings.storage.pending_path"_s), QString(TEXT_DIM), 10);
    layout->addWidget(storage_pending_title_);
    storage_pending_path_label_ = path_box(QString(), TEXT_DIM, u"settingsStoragePendingPath"_s);
    layout->addWidget(storage_pending_path_label_);
    const QString configured = setting_text(settings_, keys::DB_PATH, QString());
    // With no configured path the current one is passed, which makes both equal and hides the
    // pending lines.
    show_pending_db_path(configured.isEmpty() ? current : configured);

    // Statistics, optimizing and the quota need an open store. The path buttons further down do
    // not and are added in either case.
    if (services_.db) {
        storage_stats_label_ = settings_ui::text_label(QString(), QString(TEXT_DIM), 11);
        storage_stats_label_->setObjectName(u"settingsStorageStats"_s);
        storage_stats_label_->setTextFormat(Qt::PlainText);
        layout->addWidget(storage_stats_label_);
        // The label has to exist before this call, which returns early without one. It stays empty
        // until the answer arrives.
        refresh_storage_stats_label();
        QPushButton* optimize = settings_ui::push_button(i18n::get(u"settings.storage.optimize"_s),
                                                         settings_ui::btn_style(QString(ACCENT_DIM)), 32,
                                                         u"settingsOptimize"_s);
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
        quota->setSuffix(i18n::get(u"units.megabytes"_s, {{u"size"_s, QString()}}));
        quota->setMinimumWidth(120);
        // Set before the signal is connected, so building the page does not write the setting.
        quota->setValue(setting_int(settings_, keys::STORAGE_QUOTA_MB, defaults::STORAGE_QUOTA_MB, QUOTA_MB_MIN, QUOTA_MB_MAX));
        quota->setEnabled(quota_on);
        // Holds the signal back until typing is finished; otherwise entering 2048 would also store
        // an intermediate value such as 204.
        quota->setKeyboardTracking(false);
        // Switching the quota off only disables the box. Its number stays stored and is there
        // again when the quota is switched on.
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
        QPushButton* preview = settings_ui::push_button(i18n::get(u"settings.storage.preview_cleanup"_s),
                                                        styles::btn_ghost(), 30, u"settingsQuotaPreviewButton"_s);
        // The button carries its two partner widgets as properties, so the click handler needs
        // just the button. The names must match those read in preview_quota_cleanup().
        preview->setProperty("quotaBox", QVariant::fromValue<QObject*>(quota));
        preview->setProperty("previewLine", QVariant::fromValue<QObject*>(preview_line));
        connect(preview, &QPushButton::clicked, this, [this, preview] { preview_quota_cleanup(preview); });
        layout->addWidget(preview);
    }

    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    const QString accent = settings_ui::btn_style(QString(ACCENT));
    QPushButton* open_folder = settings_ui::push_button(i18n::get(u"settings.storage.open_folder"_s), accent, 32,
                                                        u"settingsOpenDataFolder"_s);
    QPushButton* copy_path = settings_ui::push_button(i18n::get(u"settings.storage.copy_path"_s), accent, 32,
                                                      u"settingsCopyDbPath"_s);
    QPushButton* change = settings_ui::push_button(i18n::get(u"settings.storage.change_path"_s), accent, 32,
                                                   u"settingsChangeDbPath"_s);
    grid->addWidget(open_folder, 0, 0);
    grid->addWidget(copy_path, 0, 1);
    grid->addWidget(change, 1, 0, 1, 2);
    layout->addLayout(grid);
    QPushButton* use_default = settings_ui::push_button(i18n::get(u"settings.storage.use_default_location"_s),
                                                        styles::btn_ghost(), 28, u"settingsDefaultDbPath"_s);
    layout->addWidget(use_default);
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.storage.restart_note"_s), QString(TEXT_DIM), 10, true));

    // Both handlers keep the path from when the page was built, so they act on the database in use
    // even after another location has been chosen.
    connect(open_folder, &QPushButton::clicked, this, [this, current] { open_data_folder(current); });
    connect(copy_path, &QPushButton::clicked, this, [this, current] {
        // New content, outside the self-copy guard: it is captured like any copy.
        if (!services_.clipboard)
            return;
        auto data = std::make_unique<QMimeData>();
        data->setText(current);
        services_.clipboard->write(std::move(data));
    });
    connect(change, &QPushButton::clicked, this, &StoragePage::change_db_path);
    connect(use_default, &QPushButton::clicked, this, &StoragePage::reset_db_path);
    return card;
}

// Shows the pending path only while it means a different file than the current one. The keys are
// compared, not the texts, so another spelling of the same path does not count as a change.
void StoragePage::show_pending_db_path(const QString& pending) {
    if (!storage_pending_path_label_ || !storage_pending_title_)
        return;
    const QString current = services_.db ? services_.db->path() : get_db_path();
    storage_pending_path_label_->setText(pending);
    const bool differs = same_file_key(pending) != same_file_key(current);
    storage_pending_title_->setVisible(differs);
    storage_pending_path_label_->setVisible(differs);
}

void StoragePage::refresh_storage_stats_label() {
    Database* db = services_.db;
    if (!db || !storage_stats_label_)
        return;
    // Every row is read under the store's lock, which a VACUUM or an import can hold for
    // seconds: the line fills in when the answer comes.
    const int generation = ++storage_stats_generation_;
    const bool taken = context_.tasks->submit(
        [db] { return QVariant::fromValue(db->storage_stats()); },
        [this, generation](const QVariant& value) {
            if (generation != storage_stats_generation_ || !storage_stats_label_)
                return;
            const StorageStats stats = value.value<StorageStats>();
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
    // False means the task was not accepted, so no callback will come and the label keeps its
    // text.
    if (!taken)
        qCDebug(lcSettings, "Storage stats unavailable: %s", "the task runner has stopped");
}

// Compacts on request, whatever there is to gain: the flag is true here, while
// compact_after_removal() derives it from the freed bytes. The statistics are reloaded afterwards
// because the sizes may have changed.
void StoragePage::optimize_storage(QPushButton* button) {
    Database* db = services_.db;
    if (!db)
        return;
    const QString title = i18n::get(u"settings.storage.title"_s);
    submit_guarded(
        [db] {
            db->compact_storage(true);
            return QVariant(true);
        },
        [this, title](const QVariant&) {
            refresh_storage_stats_label();
            msg_info(title, i18n::get(u"settings.storage.optimized"_s));
        },
        [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

// Works in two tasks: the first computes what a cleanup would remove, and after a confirmation the
// second removes it. It uses the number in the box even when the quota is switched off, so a limit
// can be tried before it is enabled.
void StoragePage::preview_quota_cleanup(QPushButton* button) {
    Database* db = services_.db;
    auto* quota = qobject_cast<QSpinBox*>(button->property("quotaBox").value<QObject*>());
    // Guarded, because the answer comes later and the label may be gone by then.
    QPointer<QLabel> line = qobject_cast<QLabel*>(button->property("previewLine").value<QObject*>());
    if (!db || !quota)
        return;
    // Widened before multiplying: the upper limit of 102400 MB is 107374182400 bytes, far beyond a
    // 32-bit int.
    const qint64 quota_bytes = qint64(quota->value()) * 1024 * 1024;
    const QString title = i18n::get(u"settings.storage.quota"_s);
    QPointer<QPushButton> guarded = button;
    auto failed = [this, title](const QString& detail) { msg_info(title, detail); };
    submit_guarded(
        [db, quota_bytes] { return QVariant::fromValue(db->quota_cleanup_preview(quota_bytes)); },
        [this, db, line, guarded, title, failed](const QVariant& value) {
            const QuotaPreview preview = value.value<QuotaPreview>();
            if (line)
                line->setText(i18n::get(u"settings.storage.cleanup_preview"_s,
                                        {{u"count"_s, preview.count}, {u"size"_s, items::format_bytes(preview.estimated_bytes)}}));
            // With nothing to remove, the preview line is the whole answer and no question is
            // asked.
            if (preview.count <= 0 ||
                !dialogs::confirm(window(), title,
                                  i18n::get(u"settings.storage.cleanup_confirm"_s, {{u"count"_s, preview.count}}),
                                  u"common.yes"_s, u"common.no"_s, true))
                return;
            // The ids come from the same preview as the confirmed count, so items added meanwhile
            // are not put on the list.
            const QList<qint64> ids = preview.item_ids;
            submit_guarded(
                [db, ids] {
                    const DeletionSummary summary = db->apply_quota_cleanup(ids);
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

// Checks the folder before storing anything, so a location that cannot be used is reported now and
// not at the next start. No file is moved or opened here.
void StoragePage::change_db_path() {
    const QString folder = qt_i18n::get_existing_directory(window(), u"Select Database Folder"_s, QDir::homePath());
    if (folder.isEmpty())
        return;
    if (!folder_accepts_files(folder)) {
        msg_info(i18n::get(u"settings.storage.change_path"_s),
                 i18n::get(u"settings.storage.folder_not_writable"_s, {{u"folder"_s, path_run(QDir::toNativeSeparators(folder))}}));
        return;
    }
    const QString path = QDir(folder).filePath(QString::fromLatin1(DB_FILE_NAME));
    if (const QString foreign = foreign_database_file(path); !foreign.isEmpty()) {
        msg_info(i18n::get(u"settings.storage.change_path"_s), QString::fromUtf8(ForeignFileError(foreign).what()));
        return;
    }
    // The pending path is shown only after the setting was written; on failure the page keeps its
    // state and the log gets a warning.
    if (!settings_.set(keys::DB_PATH, path)) {
        qCWarning(lcSettings, "Change db path failed: %s", "the settings file could not be written");
        return;
    }
    show_pending_db_path(path);
    QString body = i18n::get(u"settings.path_changed_body"_s, {{u"path"_s, path_run(path)}});
    // A folder open to other users does not block the choice, it only adds a paragraph to the
    // message.
    if (folder_open_to_others(folder))
        body += u"\n\n"_s + i18n::get(u"settings.folder_open_to_others"_s, {{u"folder"_s, path_run(QDir::toNativeSeparators(folder))}});
    msg_info(i18n::get(u"settings.path_changed_title"_s), body);
}

// Removes the setting instead of storing the default path, so the location is no longer fixed by
// the settings. The pending lines then show the default, or disappear if it is already in use.
void StoragePage::reset_db_path() {
    if (!settings_.remove(keys::DB_PATH)) {
        qCWarning(lcSettings, "Reset db path failed: %s", "the settings file could not be written");
        return;
    }
    show_pending_db_path(paths::default_db_path());
    msg_info(i18n::get(u"settings.path_reset_title"_s), i18n::get(u"settings.path_reset_body"_s));
}

void StoragePage::open_data_folder(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    // Creates the folder first, since there may be nothing to show yet; mkpath also succeeds when
    // it exists. If that fails, the opener is not called, and both failures end in the same
    // warning.
    if (!QDir().mkpath(folder) || !desktop_opener().show_in_folder(folder))
        qCWarning(lcSettings, "Could not open folder: %s", qUtf8Printable(folder));
}

// The quota is off, with 1024 MB ready for when it is switched on. The database path is left out,
// so it is not among the values this page offers as defaults.
QVariantMap StoragePage::defaults() const {
    return {{keys::STORAGE_QUOTA_ENABLED, false}, {keys::STORAGE_QUOTA_MB, 1024}};
}

}  // namespace quarlo
