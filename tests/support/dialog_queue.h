#pragma once
// Answers the modal dialogs that open one after another (a picker, then the message it shows),
// one scripted hand each, and remembers what each dialog said.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

namespace quarlo::test {

// What a nested dialog showed before its hand closed it.
struct Shown {
    QString title;
    QString text;  ///< the themed dialogs' text label, empty for other dialogs
};

class DialogQueue {
public:
    using Hand = std::function<void(QDialog*)>;
    explicit DialogQueue(std::deque<Hand> hands) : hands_(std::move(hands)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog == last_ || hands_.empty())
                return;
            last_ = dialog;
            QLabel* label = dialog->findChild<QLabel*>(QStringLiteral("quarloDialogText"));
            shown.append({dialog->windowTitle(), label ? label->text() : QString()});
            Hand hand = std::move(hands_.front());
            hands_.pop_front();
            hand(dialog);
        });
        poll_.start(5);
    }
    bool done() const { return hands_.empty(); }
    QList<Shown> shown;

private:
    std::deque<Hand> hands_;
    QTimer poll_;
    QPointer<QDialog> last_;
};

}  // namespace quarlo::test
