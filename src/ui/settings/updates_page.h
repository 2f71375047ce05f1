#pragma once
// The Updates & Contact page: the versions and the last check, a check on request, and the
// ways to reach the makers.

#include "core/updates/update_check_result.h"
#include "ui/settings/settings_page.h"

#include <QList>
#include <QPointer>

#include <optional>
#include <utility>

class QLabel;
class QPushButton;

namespace quarlo {

class UpdatesPage : public SettingsPage {
    Q_OBJECT

public:
    explicit UpdatesPage(SettingsPageContext& context);

    QWidget* build() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange_update_buttons();
    std::pair<QWidget*, QLabel*> update_info_box(const QString& title, const QString& value);
    void check_for_updates();
    void on_update_check_finished(const quarlo::UpdateCheckResult& result, bool manual);
    static QString update_status_text(const std::optional<UpdateCheckResult>& result);
    void set_update_status(const QString& text);

    QPointer<QLabel> latest_version_value_;
    QPointer<QLabel> last_checked_value_;
    QPointer<QLabel> update_status_value_;
    QPointer<QPushButton> check_updates_button_;
    QPointer<QWidget> update_buttons_;
    QList<QPushButton*> update_button_list_;
};

}  // namespace quarlo
