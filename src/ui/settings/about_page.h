#pragma once
// The About page: the program's name, version and makers.

#include "ui/settings/settings_page.h"

namespace quarlo {

class AboutPage : public SettingsPage {
    Q_OBJECT

public:
    using SettingsPage::SettingsPage;

    QWidget* build() override;
};

}  // namespace quarlo
