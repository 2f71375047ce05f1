#pragma once
// The card in which the program asks for support: a kicker line, a title, a body and two
// buttons, "later" (rejects) and the primary action (accepts). Built for one showing.

#include <QDialog>
#include <QString>

class QLabel;

namespace quarlo {

class ReminderDialog : public QDialog {
    Q_OBJECT

public:
    /// The key by which the entry point finds open cards (gate and shutdown).
    static inline const QString WINDOW_KEY = QStringLiteral("ReminderDialog");

    struct Texts {
        QString window_title;
        QString kicker;
        QString title;
        QString body;
        QString later_text;
        QString primary_text;
    };

    /// `accent` colours the kicker and the later button's hover border; the primary button
    /// takes `primary_color`, or `accent` when that is empty.
    ReminderDialog(const Texts& texts, const QString& accent, const QString& primary_color = {},
                   QWidget* parent = nullptr);

    /// Set when the primary button closed the card.
    bool primary_clicked = false;

    /// Sizes the card to its text and centres it.
    void lock_to_content();
    /// Sizes it, brings it to the front on the next turn of the event loop (or rejects it
    /// then when the application is closing down) and waits for it. It takes the keyboard
    /// from a window of ours, from another program only once it is clicked.
    int exec_centered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keep_keyboard_where_it_is();

    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
};

}  // namespace quarlo
