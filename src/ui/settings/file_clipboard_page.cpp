/*
 * Builds a settings card that edits the snapshot size limit and, when a database is available,
 * offers a button that deletes the stored snapshots. The combo box writes to the settings as soon
 * as the user picks an entry, so nothing is held back in the page. Deletion asks for confirmation
 * first, then hands submit_guarded the database work and two callbacks, which report the outcome
 * and, on success, refresh the statistics on the storage page.
 */
#include "ui/settings/file_clipboard_page.h"

#include "core/store/database.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/settings/settings_styles.h"
#include "ui/settings/storage_page.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// Sizes in megabytes, in the order the combo box lists them; 0 is the off entry. The default of 70
// has to stay in this list, because build() falls back to the entry with that value.
const int SNAPSHOT_LIMITS[] = {0, 10, 25, 70, 150};

}  // namespace

QWidget* FileClipboardPage::build() {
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
    std::optional<double> number = variant_to_number(stored);
    if (stored.typeId() == QMetaType::QString && stored.toString().trimmed().isEmpty())
        number = 0;
    // The cast drops a fraction and the next line compares the result with the original: 25.5
    // becomes 25, differs, and so selects 70 rather than 25. A whole number outside the list, such
    // as 30, passes that comparison, but findData() returns -1 and the last fallback selects 70.
    const int wanted = number ? int(*number) : defaults::FILE_SNAPSHOT_LIMIT_MB;
    const int index = limits->findData(number && *number == wanted ? wanted : defaults::FILE_SNAPSHOT_LIMIT_MB);
    limits->setCurrentIndex(index >= 0 ? index : limits->findData(defaults::FILE_SNAPSHOT_LIMIT_MB));
    // activated fires on a user's choice and not on setCurrentIndex(), so showing the 70 entry for
    // an odd stored value does not overwrite that value.
    connect(limits, &QComboBox::activated, this,
            [this, limits](int i) { settings_.set(keys::FILE_SNAPSHOT_LIMIT_MB, limits->itemData(i).toInt()); });
    row->addWidget(limits);
    layout->addLayout(row);
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.file_clipboard.limit_note"_s), QString(TEXT_DIM), 11));
    if (services_.db) {
        QPushButton* clear = settings_ui::push_button(i18n::get(u"settings.file_clipboard.clear_snapshots"_s),
                                                      settings_ui::btn_style(QString(RED), QString(RED_DIM), u"#FFB3B3"_s),
                                                      30, u"settingsClearSnapshots"_s);
        connect(clear, &QPushButton::clicked, this, [this, clear] { clear_file_snapshots(clear); });
        layout->addWidget(clear);
    }
    return card;
}

void FileClipboardPage::clear_file_snapshots(QPushButton* button) {
    Database* db = services_.db;
    if (!db)
        return;
    const QString title = i18n::get(u"settings.file_clipboard.clear_snapshots"_s);
    if (!dialogs::confirm(window(), title, i18n::get(u"settings.file_clipboard.clear_confirm"_s), u"common.yes"_s,
                          u"common.cancel"_s, true))
        return;
    // The button goes along as the last argument. The work captures just the database pointer and
    // touches no widget; the page is used in the callbacks.
    submit_guarded(
        [db] {
            const DeletionSummary summary = db->clear_file_snapshots();
            // The flag is true when the deleted snapshots held blob bytes, so the deletion has to
            // come first.
            db->compact_storage(summary.blob_bytes > 0);
            return QVariant(summary.count);
        },
        [this, title](const QVariant& count) {
            storage_.refresh_storage_stats_label();
            notify_data_changed();
            msg_info(title, i18n::get(u"settings.file_clipboard.cleared"_s, {{u"count"_s, count}}));
        },
        [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

QVariantMap FileClipboardPage::defaults() const {
    return {{keys::FILE_SNAPSHOT_LIMIT_MB, 70}};
}

}  // namespace quarlo
