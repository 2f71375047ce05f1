#pragma once
// The program's one settings dialog: a sidebar with a search box and the page buttons beside
// a stack of scrollable pages, each built on its first showing. Pages write the settings at
// once (hotkeys only once registered) and reach live components only through the callbacks
// the entry point hands over. Closing hides it; the entry point keeps it for the whole run.

#include "core/tasks/background_task_runner.h"
#include "ui/settings/settings_callbacks.h"
#include "ui/settings/settings_page_context.h"
#include "ui/settings/settings_services.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quarlo {

class Autostart;
class HistorySettingsPage;
class HotkeyPage;
class PrivacyPage;
class SettingsPage;
class SupportersPage;
class VaultPage;
class VaultWindow;

class SettingsWindow : public QDialog {
    Q_OBJECT

public:
    using Callbacks = SettingsCallbacks;
    using Services = SettingsServices;

    static constexpr int PAGE_COUNT = 15;

    explicit SettingsWindow(Callbacks callbacks = {}, Services services = {}, QWidget* parent = nullptr);
    /// Shuts the tasks down (see shutdown_tasks).
    ~SettingsWindow() override;

    /// Opens a page by its id ("languages", "hotkey", ...), trimmed and case-folded; any
    /// other id opens the first page.
    void show_section(const QString& section);
    /// The page index of an id as show_section reads it; -1 when it names no page.
    static int section_index(const QString& section);
    /// Puts a page with defaults back to them and rebuilds it.
    void reset_section(int index);

    int current_section() const;
    bool section_built(int index) const;
    /// The widget holding a page's card, inside its scroll area.
    QWidget* section_page(int index) const;
    QScrollArea* section_scroll_area(int index) const;
    /// The sidebar button of a page.
    QPushButton* navigation_button(int index) const;
    QLineEdit* search_box() const { return search_; }
    QWidget* sidebar() const { return sidebar_; }

    BackgroundTaskRunner& task_runner() { return task_runner_; }
    /// See SettingsPageContext::submit_guarded.
    bool submit_guarded(BackgroundTaskRunner::Job job, BackgroundTaskRunner::OnFinished on_finished,
                        BackgroundTaskRunner::OnFailed on_failed, QAbstractButton* button = nullptr);
    /// At exit: stores a pending age-limit change, shuts the task runner down and ends a
    /// running supporters download, joining its thread. Later calls do nothing.
    void shutdown_tasks();

    /// Whether the Hotkey page is capturing a new hotkey.
    bool capturing() const;
    /// While a clear of the history runs, both clear buttons are off and ask nothing.
    void set_clearing(bool running);
    /// The Locked Notes window while the Locked Notes page has it open, else null.
    VaultWindow* vault_window() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Page {
        QScrollArea* scroll = nullptr;
        QWidget* content = nullptr;
        QVBoxLayout* layout = nullptr;
        QPushButton* button = nullptr;
        bool built = false;
        std::unique_ptr<SettingsPage> page;
    };

    void make_pages();
    void build_frame();
    void apply_responsive_layout();
    void show_page(int index);
    void ensure_section_built(int index);
    /// Takes a page's card away and builds it anew at the next turn of the event loop.
    void rebuild_page(const SettingsPage& page);
    void restyle_navigation();
    void filter_settings_navigation(const QString& text);
    void outline_match(QWidget* widget);
    void clear_outline();

    BackgroundTaskRunner task_runner_;
    SettingsPageContext context_;
    std::unique_ptr<Autostart> own_autostart_;
    bool tasks_shut_down_ = false;

    QWidget* sidebar_ = nullptr;
    QScrollArea* sidebar_scroll_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    /// After the context: the pages go first.
    std::array<Page, PAGE_COUNT> pages_{};
    HotkeyPage* hotkey_page_ = nullptr;
    HistorySettingsPage* history_page_ = nullptr;
    VaultPage* vault_page_ = nullptr;
    PrivacyPage* privacy_page_ = nullptr;
    SupportersPage* supporters_page_ = nullptr;
    /// Each sidebar group's caption with the pages of its buttons.
    QList<std::pair<QLabel*, QList<int>>> group_captions_;
    QPointer<QWidget> outlined_;
    QString outlined_style_;
    QTimer outline_timer_;
};

}  // namespace quarlo
