#pragma once
// What a screenshot suite checks before it saves a scene: visible buttons and labels below
// `root` narrower than their text needs, one line each.

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

namespace quarlo::test {

inline QStringList cut_off_parts(const QWidget& root) {
    QStringList faults;
    for (const QPushButton* button : root.findChildren<QPushButton*>()) {
        if (button->isVisible() && !button->text().isEmpty() && button->width() < button->sizeHint().width())
            faults << QStringLiteral("button cut off: %1").arg(button->text());
    }
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty() &&
            label->width() < label->sizeHint().width())
            faults << QStringLiteral("label cut off: %1").arg(label->text());
    }
    return faults;
}

}  // namespace quarlo::test
