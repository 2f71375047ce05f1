#pragma once
// The Languages page: one button per language; a change restarts the program.

#include "ui/settings/settings_page.h"

#include <QString>

namespace quarlo {

class LanguagePage : public SettingsPage {
    Q_OBJECT

public:
    using SettingsPage::SettingsPage;

    void load() override;
    QWidget* build() override;

private:
    void change_language(const QString& code);
    void restart_application(const QStringList& arguments);

    QString language_;
};

}  // namespace quarlo
