#pragma once
// A window standing in for the main panel: it owns a toast and records what is shown there.

#include <QList>
#include <QWidget>

#include "ui/items/toast_owner.h"

namespace quarlo::test {

class ToastRecorder : public QWidget, public ToastOwner {
public:
    struct Shown {
        QString message;
        int duration_ms = 0;
    };

    void show_toast_message(const QString& message, int duration_ms) override {
        shown.append({message, duration_ms});
    }

    QList<Shown> shown;
};

}  // namespace quarlo::test
