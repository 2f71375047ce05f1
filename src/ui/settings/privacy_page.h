#pragma once
// The Privacy page: clearing the history, the privacy rules capture applies with a tester for
// custom patterns, what the rules blocked, and Reset Everything.

#include "ui/settings/settings_page.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quarlo {

class PrivacyPage : public SettingsPage {
    Q_OBJECT

public:
    using SettingsPage::SettingsPage;

    QWidget* build() override;
    /// Reads what the rules blocked anew.
    void shown() override;
    QVariantMap defaults() const override;

    /// While a clear of the history runs, both clear buttons are off and ask nothing.
    void set_clearing(bool running);

private:
    void clear_all();
    void clear_pinned();
    void set_privacy_pattern(const QString& key, bool enabled);
    void add_last_source_app(QLineEdit* line_edit);
    void test_privacy_regex(const QString& text, const QString& rules_text, QLabel* result_label);
    void refresh_privacy_stats_label();
    void reset_privacy_stats();
    void reset_app();

    bool clearing_ = false;
    QPointer<QPushButton> clear_history_button_;
    QPointer<QPushButton> clear_pinned_button_;
    QPointer<QLabel> privacy_stats_label_;
};

}  // namespace quarlo
