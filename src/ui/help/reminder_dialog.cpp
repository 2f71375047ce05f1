/*
 * Builds a support card and waits until the user answers or closes it. The constructor lays out
 * the texts and buttons; exec_centered then notes whether the program is in front, sizes the card
 * and shows it. In front, it runs as an ordinary modal dialog. Otherwise keep_keyboard_where_it_is
 * adjusts the window before it is shown, and eventFilter lifts the keyboard refusal at the first
 * click on the card. Either way the answer is in the result code and in primary_clicked.
 */
#include "ui/help/reminder_dialog.h"

#include "ui/kit/brand_icon_manager.h"
#include "ui/kit/compact_dialog.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/kit/window_geometry.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// Plain text shows markup characters as typed; the object name ties the label to its rule in the
// dialog's style sheet.
QLabel* reminder_label(const QString& text, const QString& name) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

ReminderDialog::ReminderDialog(const Texts& texts, const QString& accent, const QString& primary_color,
                               QWidget* parent)
    : QDialog(parent) {
    setProperty("geometryKey", WINDOW_KEY);
    // keep_keyboard_where_it_is later replaces either modality when another program is in front.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowIcon(current_shell_icon());
    setWindowTitle(texts.window_title);
    const QString primary = primary_color.isEmpty() ? accent : primary_color;
    setStyleSheet(
        u"QDialog { background: "_s % BG % u"; color: "_s % TEXT % u"; "_s % styles::family_rule() %
        u" }\n"
        u"QLabel { background: transparent; }\n"
        u"QFrame#reminderCard { background: "_s % BG_CARD % u"; border: 1px solid "_s % BORDER %
        u"; border-radius: 8px; }\n"
        u"QLabel#reminderKicker { color: "_s % accent % u"; font-size: 10px; font-weight: 800; }\n"
        u"QLabel#reminderTitle { color: "_s % TEXT % u"; font-size: 18px; font-weight: 800; }\n"
        u"QLabel#reminderBody { color: "_s % TEXT_DIM % u"; font-size: 12px; }\n"
        u"QFrame#reminderRule { background: "_s % BORDER % u"; border: none; }\n"
        u"QPushButton#laterButton { background: transparent; color: "_s % TEXT_DIM % u"; border: 1px solid "_s %
        BORDER % u"; border-radius: 7px; font-size: 12px; "_s % styles::weight_rule(600) % u" padding: 0 14px; }\n"
        u"QPushButton#laterButton:hover, QPushButton#laterButton:focus { background: "_s % BG_HOVER %
        u"; color: "_s % TEXT % u"; border: 1px solid "_s % accent % u"; }\n"
        u"QPushButton#primaryButton { background: "_s % primary % u"; color: white; border: none; "
        u"border-radius: 7px; font-size: 12px; font-weight: 800; padding: 0 14px; }\n"
        u"QPushButton#primaryButton:hover, QPushButton#primaryButton:focus { background: #7D75FF; }"_s);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 22, 22, 22);
    auto* card = new QFrame;
    card->setObjectName(u"reminderCard"_s);
    outer->addWidget(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(14);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* icon = new QLabel;
    icon->setFixedSize(28, 28);
    const QIcon brand = dark_surface_icon();
    // Without an icon the label stays an empty 28 px square, so the kicker keeps its place.
    if (!brand.isNull())
        icon->setPixmap(brand.pixmap(28, 28));
    head->addWidget(icon);
    head->addWidget(reminder_label(texts.kicker, u"reminderKicker"_s), 1);
    layout->addLayout(head);
    title_ = reminder_label(texts.title, u"reminderTitle"_s);
    layout->addWidget(title_);
    body_ = reminder_label(texts.body, u"reminderBody"_s);
    layout->addWidget(body_);
    auto* rule = new QFrame;
    rule->setObjectName(u"reminderRule"_s);
    rule->setFixedHeight(1);
    layout->addWidget(rule);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* later = new QPushButton(texts.later_text);
    later->setObjectName(u"laterButton"_s);
    auto* open = new QPushButton(texts.primary_text);
    open->setObjectName(u"primaryButton"_s);
    for (QPushButton* button : {later, open}) {
        button->setMinimumHeight(40);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(button->text());
        buttons->addWidget(button, 1);
    }
    open->setDefault(true);
    layout->addLayout(buttons);
    setTabOrder(later, open);
    connect(later, &QPushButton::clicked, this, &QDialog::reject);
    connect(open, &QPushButton::clicked, this, [this] {
        // Set before accept, which ends the wait in exec_centered, so the caller finds it ready.
        primary_clicked = true;
        accept();
    });
}

void ReminderDialog::lock_to_content() {
    const QRect area = available_geometry_for(this);
    // Leaves 32 px of the screen width free, but stays within 500 to 570: a width of 1920 gives
    // 570, 560 gives 528, and 500 still gives 500.
    const int target = std::max(500, std::min(570, area.width() - 32));
    // The 100 px are the side margins, 2 x 22 around the card and 2 x 28 inside it, so a target of
    // 570 leaves 470 for the text.
    const int content = std::max(260, target - 100);
    for (QLabel* label : {title_, body_}) {
        // Wrapped text grows taller as it gets narrower, so the height is asked for at the
        // expected width and reserved before the dialog is fitted.
        if (const int height = label->heightForWidth(content); height > 0)
            label->setMinimumHeight(height);
    }
    lock_dialog_to_content(this, DialogFit{500, 570, 680, true});
}

int ReminderDialog::exec_centered() {
    // Read once before the card shows, since showing it could change the answer; the timer and the
    // choice of wait below both rely on it.
    const bool ours_in_front = QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (!ours_in_front)
        keep_keyboard_where_it_is();
    lock_to_content();
    QPointer<ReminderDialog> self = this;
    // A zero timer fires only when an event loop runs, so this happens inside one of the waits
    // below, with the card already shown. In a shutdown, reject ends that wait.
    QTimer::singleShot(0, this, [self, ours_in_front] {
        if (!self)
            return;
        if (QCoreApplication::closingDown()) {
            self->reject();
            return;
        }
        self->raise();
        if (ours_in_front)
            self->activateWindow();
    });
    if (ours_in_front)
        return exec();
    // exec would make the card modal again, so the wait is done by hand: accept and reject both
    // emit finished, which quits the loop, and result holds the code.
    show();
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
    return result();
}

// A card that comes due while another program has the keyboard shows in front of it without
// taking the keyboard, as a program in the background cannot on Windows: an X window manager
// would hand the card the keys typed there, and Return would press its button. It asks not
// to be activated (window managers that honour that), takes no keyboard until it is clicked
// (those that focus every new window), and is not modal, since X activates every modal
// window it maps; the panel puts an open card off in any case.
void ReminderDialog::keep_keyboard_where_it_is() {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Has to come before the card is shown, because changing a window flag on a visible widget
    // hides it.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setWindowModality(Qt::NonModal);
    // Installed on the application because a press goes to the child widget under the pointer, not
    // to the dialog.
    qApp->installEventFilter(this);
}

bool ReminderDialog::eventFilter(QObject* watched, QEvent* event) {
    // Presses also reach QWindow objects, hence the widget test before the cast; presses in other
    // windows of the program are ignored.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && windowHandle()) {
        qApp->removeEventFilter(this);
        // Changed on the native window, as setWindowFlag on the widget would hide the card during
        // the click.
        windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        activateWindow();
    }
    // The press is passed on, so the click that gives the card the keyboard can also press a
    // button.
    return QDialog::eventFilter(watched, event);
}

}  // namespace quarlo
