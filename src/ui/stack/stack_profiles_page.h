#pragma once
// The Stack drawer's Profiles page: the saved profiles as cards with their menus, saving the
// Stack (or any list of items) as a profile through the editor, loading a profile into the
// Stack, and the export and import of profile files. Store calls run on the interface
// thread, except the export and import, which read or write a whole file and run on a
// worker of the page's own; errors are shown in a message titled after the action.

#include "core/store/record_keys.h"
#include "ui/stack/profile_editor_values.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quarlo {

class ClipboardStack;
class ConfigManager;
class Database;
class StackProfileCard;
class WorkerPool;

class StackProfilesPage : public QWidget {
    Q_OBJECT

public:
    StackProfilesPage(ClipboardStack& stack, ConfigManager& settings, QWidget* parent = nullptr);
    ~StackProfilesPage() override;

    /// Rebuilds the cards from the store.
    void refresh_profiles();
    /// Enables what needs Stack entries.
    void update_actions();

    /// The save tool button and "Save current": the Stack's entries as a profile, made the
    /// Stack's active profile.
    void save_stack_as_profile();
    std::optional<qint64> create_profile_from_items(const QList<Record>& items,
                                                    const QString& suggested_name);
    void load_profile(qint64 profile_id);
    void export_profiles();
    void import_profiles();
    /// True from an export or import until its message.
    bool file_work_running() const { return file_work_running_; }
    /// Waits for a running export or import; later ones do not start. Before the store
    /// closes.
    void shutdown_tasks();

    /// The profile menu's entries, also reachable without the menu.
    void edit_profile(qint64 profile_id);
    void rename_profile(qint64 profile_id);
    void duplicate_profile(qint64 profile_id);
    void update_profile_from_stack(qint64 profile_id);
    void move_profile(qint64 profile_id, int step);
    void delete_profile(qint64 profile_id);

    QList<StackProfileCard*> cards() const { return cards_; }

Q_SIGNALS:
    /// The Stack is locked: the drawer shows its locked message.
    void locked_message_requested();
    /// A profile was loaded into the Stack.
    void profile_loaded();

private:
    Database* store() const;
    void open_menu(qint64 profile_id);
    std::optional<Record> read_profile(qint64 profile_id);
    /// Runs the editor for a new profile; its values, or none when cancelled.
    std::optional<ProfileEditorValues> ask_new_profile(const QList<Record>& items,
                                                       const QString& suggested_name);
    /// Stores the items under the values' name, updating a profile of that name when the
    /// user agrees; the id, or none (declined, gone, no store). Throws the store's errors.
    std::optional<qint64> persist(const ProfileEditorValues& values, const QList<Record>& items);
    /// The sentence for a failed profile action ("A profile with this name already exists.",
    /// or failure_text's); the technical text is logged. Any thread.
    static QString failure_sentence(const std::exception& error, const QString& action);
    void show_error(const QString& title_key, const std::exception& error);
    /// Runs one store write, shows a failure titled `title_key`, then rebuilds the cards.
    void write_then_refresh(const QString& title_key, const std::function<void()>& write);
    QList<qint64> listed_ids() const;
    /// Runs `work` on the file worker, then `report` with its message text on this thread;
    /// false when the worker has stopped.
    bool run_file_work(std::function<QString()> work, std::function<void(const QString&)> report);

    ClipboardStack& stack_;
    ConfigManager& settings_;
    QPushButton* save_current_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* export_ = nullptr;
    std::unique_ptr<WorkerPool> file_worker_;
    bool file_work_running_ = false;
    bool shut_down_ = false;
    QWidget* list_ = nullptr;
    QVBoxLayout* list_layout_ = nullptr;
    QList<StackProfileCard*> cards_;
    QList<qint64> ids_;
};

}  // namespace quarlo
