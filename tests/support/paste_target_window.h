#pragma once
// The window of "another program" the user pastes into: a line edit that takes the pastes,
// shown and given the keyboard focus as it is made.

#include <QLineEdit>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace quarlo::test {

struct PasteTargetWindow {
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);

    PasteTargetWindow() {
        window.setWindowTitle(QStringLiteral("paste target"));
        (new QVBoxLayout(&window))->addWidget(edit);
        window.resize(420, 80);
        window.show();
        window.activateWindow();
        edit->setFocus();
    }
};

}  // namespace quarlo::test
