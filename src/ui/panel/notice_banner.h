#pragma once
// A notice under the header that stays until the user dismisses it, for what the program
// could not say elsewhere (with no tray icon, how to reach the program).

#include <QFrame>

class QLabel;

namespace quarlo {

class NoticeBanner : public QFrame {
    Q_OBJECT

public:
    explicit NoticeBanner(QWidget* parent);

    /// Shows `text` (plain text) until "Got it" is pressed.
    void show_notice(const QString& text);
    QString text() const;

private:
    QLabel* text_ = nullptr;
};

}  // namespace quarlo
