#pragma once
// The help window: a plain-language guide in seven folding topics with a table of contents
// and a search, links from the topics to their settings pages, and a card with the ways to
// reach the maker. Built once (ahead of its first use), then only shown and hidden.

#include <QDialog>
#include <QList>
#include <QTimer>

#include <functional>

class QFrame;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quarlo {

class ClickableLabel;
class ClipboardAccess;
class HelpScrollArea;
class HelpTopicCard;

class HelpWindow : public QDialog {
    Q_OBJECT

public:
    /// Opens the settings window at a page id ("window", "history", ...).
    using OpenSettings = std::function<void(const QString& page)>;

    static constexpr int COPIED_TOOLTIP_MS = 1600;
    static constexpr int NARROW_BELOW = 760;

    /// The e-mail address is copied through `clipboard` as new content, so the history
    /// records it like any copy; without `on_open_settings` no topic has a settings button.
    explicit HelpWindow(ClipboardAccess& clipboard, OpenSettings on_open_settings = {}, QWidget* parent = nullptr);

    QLineEdit* search_box() const { return search_; }
    QFrame* navigation() const { return navigation_; }
    HelpScrollArea* scroll_area() const { return scroll_; }
    const QList<HelpTopicCard*>& topic_cards() const { return cards_; }
    /// Null for a topic the language leaves out.
    HelpTopicCard* topic_card(const QString& name) const;
    /// The table-of-contents button of a topic; null for a topic left out.
    QPushButton* contents_button(const QString& name) const;
    /// "email", "website" or "x".
    ClickableLabel* contact_label(const QString& row) const;

private:
    void build_navigation(QVBoxLayout* column, int width);
    QFrame* build_header();
    QFrame* build_contact_card();
    void add_topics(QVBoxLayout* content);
    void show_topic(HelpTopicCard* card);
    void apply_search(const QString& text);
    void copy_email();

    ClipboardAccess& clipboard_;
    OpenSettings on_open_settings_;
    QLineEdit* search_ = nullptr;
    QFrame* navigation_ = nullptr;
    QVBoxLayout* navigation_layout_ = nullptr;
    HelpScrollArea* scroll_ = nullptr;
    QList<HelpTopicCard*> cards_;
    QList<QPushButton*> contents_buttons_;
    ClickableLabel* email_ = nullptr;
    ClickableLabel* website_ = nullptr;
    ClickableLabel* x_ = nullptr;
    QTimer copied_tooltip_timer_;
};

}  // namespace quarlo
