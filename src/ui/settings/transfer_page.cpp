/*
 * Builds the buttons that write the history and favorites to files and read them back, and runs
 * each job through submit_guarded(). Exports and the favorites import go straight from file dialog
 * to job. A history import takes two jobs: do_import() previews the file, ask_import_room() asks
 * what to do if not everything fits, and run_import() stores the records. From the preview to the
 * end of that chain the age clean-up is held off, and each way out has to release it.
 */
#include "ui/settings/transfer_page.h"

#include "core/store/database.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/settings/history_settings_page.h"
#include "ui/settings/settings_styles.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// A job's result travels as one QVariant: the count first, then the message. The success callbacks
// pass it unopened to show_job_message().
QVariant transfer_value(const TransferOutcome& outcome) {
    return QVariantList{outcome.count, outcome.message};
}

}  // namespace

QWidget* TransferPage::build() {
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
    // Each row pairs one button style with its actions. An action's second text becomes the
    // button's object name, and its function receives the button that was clicked.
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
            QPushButton* button = settings_ui::push_button(action.text, style, 30, action.name);
            // The function is copied into the connection, since the table it comes from ends with
            // build().
            connect(button, &QPushButton::clicked, this, [button, run = action.run] { run(button); });
            row->addWidget(button);
        }
        row->addStretch(1);
        layout->addLayout(row);
    }
    layout->addWidget(settings_ui::text_label(i18n::get(u"settings.export.privacy_warning"_s), QString(TEXT_DIM), 11));
    return card;
}

// The format text serves twice: as the extension of the proposed file name and to choose the
// writer. Anything other than "json" is written as CSV.
void TransferPage::do_export(QPushButton* button, const QString& fmt) {
    const QString title = i18n::literal(u"Export"_s);
    Database* db = services_.db;
    if (!db) {
        msg_info(title, i18n::get(u"settings.database_unavailable"_s));
        return;
    }
    const bool json = fmt == u"json"_s;
    const QString path = qt_i18n::get_save_file_name(
        window(), i18n::get(u"settings.export_as"_s, {{u"format"_s, json ? u"JSON"_s : u"CSV"_s}}),
        u"quarlo_clipboard_export."_s + fmt, json ? u"JSON files (*.json)"_s : u"CSV files (*.csv)"_s);
    // An empty path means that the dialog was cancelled; nothing has been started yet.
    if (path.isEmpty())
        return;
    // The job captures the database pointer, path and format by copy and leaves the page alone;
    // the page is used in the two callbacks alone, which show the outcome.
    submit_guarded([db, path, json] { return transfer_value(json ? export_json(*db, path) : export_csv(*db, path)); },
                   [this, title](const QVariant& value) { show_job_message(title, value); },
                   [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

// First of the two import steps: it reads the file for a preview and stores nothing. Here "csv" is
// the format tested for, and anything else is read as JSON.
void TransferPage::do_import(QPushButton* button, const QString& fmt) {
    const QString title = i18n::literal(u"Import"_s);
    Database* db = services_.db;
    if (!db) {
        msg_info(title, i18n::get(u"settings.database_unavailable"_s));
        return;
    }
    const bool csv = fmt == u"csv"_s;
    const QString path =
        qt_i18n::get_open_file_name(window(), i18n::get(u"settings.import_file"_s, {{u"format"_s, csv ? u"CSV"_s : u"JSON"_s}}),
                                    QString(), csv ? u"CSV files (*.csv)"_s : u"JSON files (*.json)"_s);
    if (path.isEmpty())
        return;
    // What the history limit and the age clean-up would take is asked before anything is
    // stored: afterwards the rows would already be gone. The clean-up holds off until the
    // import has ended, so that what the answer was given on stays so.
    const std::optional<int> age_limit = history_.auto_delete() ? std::optional<int>(history_.age_hours()) : std::nullopt;
    // From here on each way out must release the hold: a refused job, a failed preview, a
    // cancelled question, or the end of run_import(). A path that missed it would leave the
    // clean-up held.
    hold_cleanup(true);
    const bool taken = submit_guarded(
        [db, path, csv, age_limit] { return QVariant::fromValue(preview_history_import(*db, path, csv, age_limit)); },
        [this, title, path, csv, button](const QVariant& value) {
            const auto preview = value.value<HistoryImportPreview>();
            std::optional<HistoryImportFit> fit;
            // When everything fits, no question is asked and the empty fit lets run_import() store
            // all records.
            if (!preview.fits()) {
                const std::optional<std::optional<HistoryImportFit>> answer = ask_import_room(title, preview);
                if (!answer) {
                    hold_cleanup(false);
                    return;
                }
                // This strips the outer optional, which only told a cancelled dialog from an
                // answer. What remains may still be empty, meaning import all.
                fit = *answer;
            }
            run_import(button, path, csv, fit);
        },
        [this, title](const QString& detail) {
            hold_cleanup(false);
            msg_info(title, detail);
        },
        button);
    // A job that was not taken gets its release here, as the other releases sit in the callbacks.
    if (!taken)
        hold_cleanup(false);
}

std::optional<std::optional<HistoryImportFit>> TransferPage::ask_import_room(const QString& title,
                                                                             const HistoryImportPreview& preview) {
    // The limit is read with the bounds 1 and MAX_ITEMS, the same upper bound that caps the raised
    // value below.
    const int cap = int(
        setting_int(settings_, keys::HISTORY_MAX_ITEMS, defaults::HISTORY_MAX_ITEMS, 1, HistorySettingsPage::MAX_ITEMS));
    const bool short_of_room = preview.unpinned > preview.room;
    // The limit grows by just the shortfall. With a limit of 500, 120 new unpinned items and room
    // for 80, it becomes 540. With enough room the difference counts as 0 and the limit stays; it
    // never goes above MAX_ITEMS.
    const int raised = int(std::min<qint64>(HistorySettingsPage::MAX_ITEMS,
                                            cap + std::max<qint64>(0, preview.unpinned - preview.room)));
    QString text = i18n::get(u"settings.export.fit.question"_s) % u"\n\n"_s %
                   i18n::get(u"settings.export.fit.new_items"_s, {{u"count"_s, preview.unpinned}});
    if (short_of_room)
        text += u'\n' + i18n::get(u"settings.export.fit.room"_s, {{u"limit"_s, cap}, {u"count"_s, preview.room}});
    if (preview.too_old > 0) {
        const QString age = i18n::get(u"settings.export.age_hours"_s, {{u"count"_s, history_.age_hours()}});
        text += u'\n' + i18n::get(u"settings.export.fit.too_old"_s, {{u"age"_s, age}, {u"count"_s, preview.too_old}});
    }
    // The first button names just what choosing it changes: the age clean-up, the limit, or both.
    // The caller asks only when the preview does not fit, so enough room leaves age as the cause.
    const QString raise = !short_of_room ? i18n::get(u"settings.export.fit.age_off"_s)
                          : preview.too_old > 0
                              ? i18n::get(u"settings.export.fit.raise_limit_age_off"_s, {{u"limit"_s, raised}})
                              : i18n::get(u"settings.export.fit.raise_limit"_s, {{u"limit"_s, raised}});
    // Items past the age limit are taken off before comparing with the room. With 120 unpinned, 50
    // of them too old, and room for 80, the button offers min(80, 70) = 70.
    const qint64 fitting = std::min<qint64>(preview.room, preview.unpinned - preview.too_old);
    const QString newest = i18n::get(u"settings.export.fit.import_newest"_s, {{u"count"_s, fitting}});
    // The result is the index of the chosen button in the list passed here; any other value counts
    // as cancelled and changes nothing.
    switch (dialogs::choose(window(), title, dialogs::UserText{text}, {raise, newest})) {
    case 0:
        if (short_of_room) {
            // When the window holds the limit's spin box, the value is set through it, so that the
            // field on screen does not keep the old number. Otherwise the setting is written
            // directly.
            if (auto* limit = window()->findChild<QSpinBox*>(u"settingsMaxItems"_s))
                limit->setValue(raised);
            else
                settings_.set(keys::HISTORY_MAX_ITEMS, raised);
        }
        if (preview.too_old > 0)
            history_.turn_auto_delete_off();
        // An empty inner optional inside a filled outer one: import all. Returning std::nullopt
        // here would instead read as a cancelled dialog.
        return std::optional<HistoryImportFit>();
    case 1:
        // The age limit is taken as it stands now, and is left empty when the clean-up is off.
        // Neither setting is changed by this choice.
        return std::optional(HistoryImportFit{history_.auto_delete() ? std::optional<int>(history_.age_hours()) : std::nullopt});
    default:
        return std::nullopt;
    }
}

// Second import step, entered with the clean-up already held. An empty fit stores all records, a
// filled one restricts the import.
void TransferPage::run_import(QPushButton* button, const QString& path, bool csv,
                              const std::optional<HistoryImportFit>& fit) {
    const QString title = i18n::literal(u"Import"_s);
    Database* db = services_.db;
    const bool taken = submit_guarded(
        [db, path, csv, fit] { return transfer_value(csv ? import_csv(*db, path, fit) : import_json(*db, path, fit)); },
        [this, title](const QVariant& value) {
            // The hold taken in do_import() ends here after a finished import; the failure
            // callback and the refused case below do the same, so one of the three releases it.
            hold_cleanup(false);
            // The panel reloads before the message covers it.
            notify_data_changed();
            show_job_message(title, value);
        },
        [this, title](const QString& detail) {
            hold_cleanup(false);
            msg_info(title, detail);
        },
        button);
    if (!taken)
        hold_cleanup(false);
}

// The callback is optional; without one, holding and releasing do nothing.
void TransferPage::hold_cleanup(bool hold) {
    if (callbacks_.on_cleanup_hold)
        callbacks_.on_cleanup_hold(hold);
}

// Without a database this returns with no message, unlike do_export(). The dialog opens with no
// proposed file name.
void TransferPage::export_favorites(QPushButton* button) {
    Database* db = services_.db;
    if (!db)
        return;
    const QString title = i18n::get(u"settings.export.export_favorites"_s);
    const QString path = qt_i18n::get_save_file_name(window(), title, QString(), u"JSON files (*.json)"_s);
    if (path.isEmpty())
        return;
    submit_guarded([db, path] { return transfer_value(export_favorites_json(*db, path)); },
                   [this, title](const QVariant& value) { show_job_message(title, value); },
                   [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

// Favorites are imported in a single job: there is no preview, no question about room and no hold
// on the clean-up.
void TransferPage::import_favorites(QPushButton* button) {
    Database* db = services_.db;
    if (!db)
        return;
    const QString title = i18n::get(u"settings.export.import_favorites"_s);
    const QString path = qt_i18n::get_open_file_name(window(), title, QString(), u"JSON files (*.json)"_s);
    if (path.isEmpty())
        return;
    submit_guarded([db, path] { return transfer_value(import_favorites_json(*db, path)); },
                   [this, title](const QVariant& value) {
                       // As in run_import(), the data change is announced before the message
                       // opens.
                       notify_data_changed();
                       show_job_message(title, value);
                   },
                   [this, title](const QString& detail) { msg_info(title, detail); }, button);
}

}  // namespace quarlo
