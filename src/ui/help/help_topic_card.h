#pragma once
// One topic of the help window: a card whose title button folds its text in and out, with a
// button to the matching settings page when it has one.

#include "ui/help/help_topics.h"

#include <QFrame>

class QLabel;
class QPushButton;
class QWidget;

namespace quarlo {

class HelpTopicCard : public QFrame {
    Q_OBJECT

public:
    /// Starts collapsed. The settings button exists when `with_settings_button` is set and the
    /// topic names a settings page.
    HelpTopicCard(const HelpTopic& topic, bool with_settings_button, QWidget* parent = nullptr);

    const HelpTopic& topic() const { return topic_; }
    bool expanded() const;
    /// Shows or hides the text and sets the title button to match, without its signal.
    void set_expanded(bool expanded);

    QPushButton* toggle_button() const { return toggle_; }
    QLabel* body_label() const { return body_; }
    /// Null when the topic has no settings button.
    QPushButton* settings_button() const { return settings_; }

Q_SIGNALS:
    void settings_requested(const QString& page);

private:
    HelpTopic topic_;
    QPushButton* toggle_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* body_ = nullptr;
    QPushButton* settings_ = nullptr;
};

}  // namespace quarlo
