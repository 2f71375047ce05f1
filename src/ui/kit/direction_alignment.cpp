/*
 * Replaces a label's leading or trailing alignment with an absolute left or right. An event filter
 * on the application catches a label's polish event and hands the label to apply.
 */
#include "ui/kit/direction_alignment.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QStyle>

namespace quarlo::direction_alignment {
namespace {

class LabelPolishFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (auto* label = qobject_cast<QLabel*>(watched))
                apply(label);
        }
        return false;
    }
};

}  // namespace

void install() {
    static LabelPolishFilter* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new LabelPolishFilter(qApp);
    qApp->installEventFilter(filter);
}

void apply(QLabel* label) {
    const Qt::Alignment alignment = label->alignment();
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if ((alignment & Qt::AlignAbsolute) || !(horizontal == Qt::AlignLeft || horizontal == Qt::AlignRight))
        return;
    // In a right-to-left layout AlignLeft turns into AlignRight. The absolute flag stops Qt from
    // mirroring it again and makes a second call return early.
    label->setAlignment(QStyle::visualAlignment(label->layoutDirection(), alignment) | Qt::AlignAbsolute);
}

}  // namespace quarlo::direction_alignment
