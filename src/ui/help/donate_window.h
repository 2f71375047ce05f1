#pragma once
// The donation window the tray and the panel open: why support helps, and the links to the
// maker's donation pages. One long-lived instance, hidden when closed.

#include <QDialog>

namespace quarlo {

class DonateWindow : public QDialog {
    Q_OBJECT

public:
    explicit DonateWindow(QWidget* parent = nullptr);
};

}  // namespace quarlo
