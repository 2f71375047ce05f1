#pragma once
// Helpers of the editor window suites: the window's controls found by their object names,
// its status text, menu entries by name, answers to the modal dialogs it opens (several in a
// row), and pixel checks on the images it writes.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "ui/editor/canvas.h"
#include "ui/editor/image_editor_window.h"

namespace quarlo::test {

template <typename T = QWidget>
T* control(QWidget* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

inline Canvas* canvas_of(QWidget* window) {
    return window->findChild<Canvas*>();
}

inline QScrollArea* view_of(QWidget* window) {
    return window->findChild<QScrollArea*>(QStringLiteral("imageEditorView"));
}

inline QString status_of(QWidget* window) {
    return control<QLabel>(window, "imageEditorStatus")->text();
}

/// Triggers the menu entry (tool, colour, transform or More entry) of that object name.
inline void trigger(QWidget* window, const char* name) {
    QAction* action = window->findChild<QAction*>(QString::fromLatin1(name));
    QVERIFY2(action, name);
    action->trigger();
}

/// Runs `answer` on the next visible modal dialog for which `wanted` holds (gives up after
/// 30 s). Arm it before the action that opens the dialog; an answer may arm the next one.
inline void answer_dialog_when(std::function<bool(QDialog*)> wanted,
                               std::function<void(QDialog*)> answer) {
    auto* poll = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, wanted, answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool shown = dialog && dialog->isVisible() && wanted(dialog);
        if (!shown && waited->elapsed() < 30000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (shown)
            answer(dialog);
    });
    poll->start(5);
}

template <typename T>
void answer_dialog(std::function<void(T*)> answer) {
    answer_dialog_when([](QDialog* dialog) { return qobject_cast<T*>(dialog) != nullptr; },
                       [answer](QDialog* dialog) { answer(qobject_cast<T*>(dialog)); });
}

/// The modal dialog titled `title`: its text labels are recorded, then it is closed.
inline void answer_message_titled(const QString& title, QStringList* texts) {
    answer_dialog_when([title](QDialog* dialog) { return dialog->windowTitle() == title; },
                       [texts](QDialog* dialog) {
                           for (QLabel* label : dialog->findChildren<QLabel*>())
                               texts->append(label->text());
                           dialog->reject();
                       });
}

/// Pixels that differ between two images of one size.
inline int differing_pixels(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size())
        return -1;
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col)
            count += x.pixel(col, row) != y.pixel(col, row) ? 1 : 0;
    }
    return count;
}

/// The bounding box of the pixels that differ.
inline QRect changed_region(const QImage& before, const QImage& after) {
    const QImage x = before.convertToFormat(QImage::Format_ARGB32);
    const QImage y = after.convertToFormat(QImage::Format_ARGB32);
    QRect box;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            if (x.pixel(col, row) != y.pixel(col, row))
                box |= QRect(col, row, 1, 1);
        }
    }
    return box;
}

inline QImage solid_image(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

}  // namespace quarlo::test
