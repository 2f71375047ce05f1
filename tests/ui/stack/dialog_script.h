#pragma once
// Answers the modal dialogs a test's action opens, one step per dialog in the order they
// appear, and records what each showed: its title and the texts of its labels.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>

namespace quarlo::test {

struct SeenDialog {
    QString title;
    QStringList texts;
    QList<Qt::TextFormat> formats;
};

class DialogScript {
public:
    using Step = std::function<void(QDialog*)>;

    explicit DialogScript(std::deque<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { poll(); });
        poll_.start(5);
    }
    const QList<SeenDialog>& seen() const { return seen_; }
    bool done() const { return steps_.empty(); }

    /// Steps for the common answers.
    static Step press(const QString& object_name) {
        return [object_name](QDialog* d) {
            if (auto* button = d->findChild<QPushButton*>(object_name))
                button->click();
            else
                d->reject();
        };
    }
    static Step accept() {
        return [](QDialog* d) { d->accept(); };
    }
    static Step reject() {
        return [](QDialog* d) { d->reject(); };
    }

private:
    void poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == last_ || steps_.empty())
            return;
        last_ = dialog;
        SeenDialog seen{dialog->windowTitle(), {}, {}};
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            seen.texts.append(label->text());
            seen.formats.append(label->textFormat());
        }
        seen_.append(seen);
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(dialog);
    }

    std::deque<Step> steps_;
    QList<SeenDialog> seen_;
    QPointer<QDialog> last_;
    QTimer poll_;
};

}  // namespace quarlo::test
