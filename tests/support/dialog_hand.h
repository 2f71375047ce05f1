#pragma once
// Answers the next modal dialog: tests that open one from the interface thread hand it over
// to this object, which acts once the dialog shows.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace quarlo::test {

/// Runs `act` on the next modal dialog shown while it lives; `act` must close it.
class DialogHand {
public:
    explicit DialogHand(std::function<void(QDialog*)> act) : act_(std::move(act)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll_.stop();
            seen_ = true;
            act_(dialog);
        });
        poll_.start(5);
    }
    bool seen() const { return seen_; }

private:
    std::function<void(QDialog*)> act_;
    QTimer poll_;
    bool seen_ = false;
};

}  // namespace quarlo::test
