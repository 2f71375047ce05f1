#pragma once
// The Locked Notes window: set a PIN, unlock, and work with the notes (search, add, reveal
// while held, copy, delete), lock, change the PIN. It deletes itself when closed, and
// closing it locks the notes; any lock it did not make itself (the session lock) closes it.
// No widget keeps a note's text once the notes are locked. Interface thread only.

#include <QDialog>
#include <QLatin1StringView>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include "core/notes/locked_note.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quarlo {

class ConfigManager;
class NoteClipboard;
class VaultManager;

class VaultWindow : public QDialog {
    Q_OBJECT

public:
    /// Opens in the set-up view without a PIN, in the notes view while the notes are
    /// unlocked, else in the unlock view. The caller runs it (exec or show).
    VaultWindow(VaultManager& vault, NoteClipboard& clipboard, ConfigManager& settings,
                QWidget* parent = nullptr);
    ~VaultWindow() override;

    /// Every way of closing ends here: the notes are locked first.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class View { None, Setup, Unlock, Notes };

    QPushButton* make_button(const QString& label, QLatin1StringView background,
                             QLatin1StringView text = QLatin1StringView("white"),
                             QLatin1StringView border = {});
    QLabel* make_title(const QString& text);
    QLabel* make_error_label();
    QLineEdit* make_field(const QString& placeholder, bool masked);
    void resize_for_view(bool expanded);
    void replace_content(QWidget* view, View kind);
    void watch_activity(QWidget* root);

    void show_setup_view();
    void do_setup();
    void show_unlock_view();
    void do_unlock();
    void after_unlock(bool unlocked, const QString& error);
    void refresh_lockout_message();

    void show_items_view();
    void reload_items();
    QWidget* make_item_card(const LockedNote& note);
    void do_add();
    void do_paste();
    void copy_item(qint64 vault_id);
    void schedule_clipboard_clear(const QString& text);
    void do_delete(qint64 vault_id);

    void do_lock();
    void reset_auto_lock_timer();
    void auto_lock();
    void do_change_pin();
    void change_pin_after_check(const QString& current, bool unlocked, const QString& error);
    /// While the engine derives a key: the view takes no input and the pointer says so.
    void set_working(bool working);

    /// Locks on this window's behalf: the engine's `locked` then only drops the notes.
    void lock_here();
    void on_vault_locked();
    void close_after_foreign_lock();
    const LockedNote* note_by_id(qint64 vault_id) const;
    static void show_error(QLabel* label, const QString& text);

    VaultManager& vault_;
    NoteClipboard& clipboard_;
    ConfigManager& settings_;
    QSize largest_view_;
    QVBoxLayout* outer_ = nullptr;
    QTimer auto_lock_timer_;
    QTimer lockout_timer_;
    QPointer<QWidget> content_;
    View view_ = View::None;
    bool locking_here_ = false;
    bool closing_ = false;
    bool working_ = false;
    /// Unlock tries asked of the engine and not yet answered.
    int unlocks_pending_ = 0;
    QPointer<QWidget> focus_before_work_;

    // Controls of the current view; they go with it.
    QPointer<QLineEdit> pin_field_;
    QPointer<QLineEdit> pin_confirm_;
    QPointer<QLineEdit> unlock_field_;
    QPointer<QLabel> error_label_;
    QPointer<QLineEdit> search_field_;
    QPointer<QLineEdit> label_field_;
    QPointer<QLineEdit> category_field_;
    QPointer<QLineEdit> secret_field_;
    QPointer<QLabel> add_error_;
    QPointer<QVBoxLayout> list_layout_;
    QList<QPointer<QWidget>> cards_;
    QList<LockedNote> notes_;
};

}  // namespace quarlo
