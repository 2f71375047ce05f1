#include "ui/kit/compact_dialog.h"

#include "ui/kit/window_geometry.h"

#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString GUARD_NAME = u"quarloCompactSizeGuard"_s;
// How the toolkit joins a window's title and the application's name.
const QString TITLE_SEPARATOR = u" \u2014 "_s;
// The window manager's icon and buttons around the title, and its margins.
constexpr int TITLE_BAR_ROOM = 120;
constexpr int TITLE_PIXEL_SIZE = 16;

// Puts the fitted size back whenever the toolkit's late layout passes or a resize move away
// from it. One enforcement is queued at a time.
class SizeGuard : public QObject {
public:
    explicit SizeGuard(QDialog* dialog) : QObject(dialog), dialog_(dialog) {
        setObjectName(GUARD_NAME);
        dialog->installEventFilter(this);
    }

    void set_target(const QSize& size) { target_ = size; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_)
            return false;
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::LayoutRequest:
                schedule();
                break;
            case QEvent::Resize:
                if (target_.isValid() && dialog_->size() != target_)
                    schedule();
                break;
            default:
                break;
        }
        return false;
    }

private:
    void schedule() {
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            enforce();
        });
    }

    void enforce() {
        if (!target_.isValid())
            return;
        if (dialog_->size() != target_ || dialog_->minimumSize() != target_ ||
            dialog_->maximumSize() != target_)
            dialog_->setFixedSize(target_);
    }

    QDialog* dialog_;
    QSize target_;
    bool pending_ = false;
};

SizeGuard* guard_of(QDialog* dialog) {
    for (QObject* child : dialog->children()) {
        if (child->objectName() == GUARD_NAME) {
            if (auto* guard = dynamic_cast<SizeGuard*>(child))
                return guard;
        }
    }
    return new SizeGuard(dialog);
}

// The width a word-wrapped label gets: the dialog's width less the margins of every layout
// between them; none when the label shares a row with other widgets.
std::optional<int> label_content_width(const QLabel* label, const QDialog* dialog) {
    int width = dialog->width();
    for (const QWidget* w = label->parentWidget(); w; w = w->parentWidget()) {
        if (const QLayout* layout = w->layout()) {
            if (const auto* box = qobject_cast<const QBoxLayout*>(layout)) {
                const QBoxLayout::Direction dir = box->direction();
                if (dir == QBoxLayout::LeftToRight || dir == QBoxLayout::RightToLeft)
                    return std::nullopt;
            }
            const QMargins margins = layout->contentsMargins();
            width -= margins.left() + margins.right();
        }
        if (w == dialog)
            break;
    }
    return std::max(40, width);
}

// A path is kept on one line by word joiners (path_run); one wider than the whole line may
// break inside after all, or its end would be cut off.
void release_runs_wider_than(QLabel* label, int width) {
    constexpr QChar WORD_JOINER(0x2060);
    if (label->minimumSizeHint().width() > width && label->text().contains(WORD_JOINER))
        label->setText(QString(label->text()).remove(WORD_JOINER));
}

}  // namespace

int title_width_needed(const QWidget* window) {
    QString title = window->windowTitle();
    const QString name = QGuiApplication::applicationDisplayName();
    if (!name.isEmpty() && !title.contains(name))
        title += TITLE_SEPARATOR + name;
    // Window managers set titles larger than dialog text, often bold: 12 points is theirs
    // commonly (16 pixels at 96 dots per inch).
    QFont font = window->font();
    font.setBold(true);
    font.setPixelSize(std::max(QFontInfo(font).pixelSize(), TITLE_PIXEL_SIZE));
    return QFontMetrics(font).horizontalAdvance(title) + TITLE_BAR_ROOM;
}

QSize lock_dialog_to_content(QDialog* dialog, const DialogFit& fit) {
    dialog->setProperty("skipGeometryPersistence", true);
    dialog->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    dialog->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    dialog->ensurePolished();

    const QRect area = available_geometry_for(dialog);
    const int safe_width = std::max(280, area.width() - 32);
    const int safe_height = std::max(220, area.height() - 32);
    const int title = std::min(title_width_needed(dialog), safe_width);
    const int upper = std::max({280, std::min(fit.max_width, safe_width), title});
    const int lower = std::max({280, std::min(fit.min_width, upper), title});

    QLayout* layout = dialog->layout();
    int natural = 0;
    if (layout) {
        layout->invalidate();
        layout->activate();
        natural = layout->sizeHint().width();
    } else {
        natural = dialog->sizeHint().width();
    }
    const int requested =
        fit.preferred_width && *fit.preferred_width != 0 ? *fit.preferred_width : natural;
    const int width = std::max(lower, std::min(std::max(1, requested), upper));

    dialog->setMinimumSize(0, 0);
    dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    dialog->resize(width, std::max(1, dialog->height()));
    dialog->setFixedWidth(width);

    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->wordWrap() || !label->isVisibleTo(dialog))
            continue;
        if (const std::optional<int> content = label_content_width(label, dialog)) {
            release_runs_wider_than(label, *content);
            const int needed = label->heightForWidth(*content);
            if (needed > 0 && needed > label->minimumHeight())
                label->setMinimumHeight(needed);
        }
        label->updateGeometry();
    }

    if (layout) {
        layout->setSizeConstraint(QLayout::SetMinimumSize);
        layout->invalidate();
        layout->activate();
    }
    dialog->adjustSize();
    const int height =
        std::min(std::max({1, dialog->sizeHint().height(), dialog->minimumSizeHint().height()}),
                 safe_height);
    const QSize size(width, height);
    if (layout)
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    dialog->setFixedSize(size);

    guard_of(dialog)->set_target(size);
    if (fit.center)
        center_window_on_target_screen(dialog);
    return size;
}

}  // namespace quarlo
