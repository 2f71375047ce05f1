/*
 * Asks the user how to go on after a database failure and hands the answer back as a short string.
 * choose_database_recovery() runs the dialog modally and reads the choice once exec() has
 * returned. The buttons all report through choose(), while closing the window bypasses it and
 * leaves the initial value. The helpers before the class fit the window to the screen and let a
 * long folder path wrap.
 */
#include "ui/recovery/database_recovery_dialog.h"

#include <QBoxLayout>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>

#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/bidi_text.h"
#include "utils/paths.h"
#include "utils/translator.h"

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

constexpr QChar ZERO_WIDTH_SPACE(0x200B);

// A folder path has no blanks to wrap at: allow breaks after its separators, and keep it in
// left-to-right order inside right-to-left text.
QString breakable_path(const QString& path) {
    QString out;
    for (const QChar c : path) {
        out += c;
        // For example, C:\my-data may then break after the backslash and after the hyphen. The
        // result holds extra invisible characters, so it is for display and no longer works as a
        // path.
        if (c == u'/' || c == u'\\' || c == u'-' || c == u'_')
            out += ZERO_WIDTH_SPACE;
    }
    return ltr_run(out);
}

// The label rules match by object name, so the names set in the constructor must stay the same as
// in these selectors.
QString dialog_style() {
    return styles::window_base_style() %
           u"QLabel#quarloRecoveryHeading { font-size: 18px; font-weight: 700; }\n"
           u"QLabel#quarloRecoveryBody { color: "_s %
           TEXT_DIM % u"; font-size: 12px; }\n"_s % styles::scrollbar_style();
}

// Takes the free screen area less a margin, within fixed bounds: 1366 x 768 gives 600 x 360, and
// 500 x 320 gives 468 x 280, where the lower bound on the height wins over 320 - 48 = 272. With no
// screen reported a fixed size is used.
QSize first_size() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {600, 340};
    const QRect area = screen->availableGeometry();
    return {std::clamp(area.width() - 32, 420, 600), std::clamp(area.height() - 48, 280, 360)};
}

// The first argument is a translation key, not the text to show.
QPushButton* make_button(const QString& key, const QString& style, const QString& name,
                         QWidget* parent) {
    auto* button = new QPushButton(i18n::get(key), parent);
    button->setObjectName(name);
    button->setStyleSheet(style);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(32);
    return button;
}

}  // namespace

DatabaseRecoveryDialog::DatabaseRecoveryDialog(const QString& recovery_folder,
                                               const QString& backup) {
    setProperty("geometryKey", u"DatabaseRecoveryDialog"_s);
    setWindowTitle(i18n::get(u"recovery.title"_s));
    if (const QString icon = paths::icon_window(); QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    setStyleSheet(dialog_style());

    const QSize size = first_size();
    // The minimum must not exceed the first size, or the window would open larger than
    // first_size() allows: 420 x 280 stays its own minimum, while 600 x 360 gets 480 x 300.
    setMinimumSize(std::min(480, size.width()), std::min(300, size.height()));
    resize(size);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(12);

    auto* heading = new QLabel(i18n::get(u"recovery.heading"_s), this);
    heading->setObjectName(u"quarloRecoveryHeading"_s);
    heading->setWordWrap(true);
    layout->addWidget(heading);

    const QString body_text =
        i18n::get(u"recovery.body"_s, {{u"path"_s, breakable_path(recovery_folder)}});
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    auto* body = new QLabel();
    body->setObjectName(u"quarloRecoveryBody"_s);
    body->setTextFormat(Qt::RichText);
    // Escaping comes before the line breaks are put in; the other way round the br tags would be
    // escaped too and shown as text. It also keeps an ampersand in a folder name from being read
    // as markup.
    body->setText(u"<div style=\"line-height: 135%;\">"_s %
                  body_text.toHtmlEscaped().replace(u'\n', u"<br>"_s) % u"</div>"_s);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // A deep folder path or a large font scrolls the text instead of cutting it off.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"quarloRecoveryBodyScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling the path has to wrap, which the breaks from breakable_path() make
    // possible.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // The backup's path is only tested here and is not part of the answer: a caller that gets
    // "restore" has to know which backup it passed.
    if (!backup.isEmpty()) {
        QPushButton* restore = make_button(u"recovery.restore"_s, styles::btn_primary(),
                                           u"quarloRecoveryRestore"_s, this);
        restore->setMinimumHeight(36);
        connect(restore, &QPushButton::clicked, this, [this] { choose(u"restore"_s); });
        layout->addWidget(restore);
    }

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    QPushButton* exit =
        make_button(u"recovery.exit"_s, styles::btn_ghost(), u"quarloRecoveryExit"_s, this);
    QPushButton* fresh =
        make_button(u"recovery.fresh"_s, styles::btn_danger(), u"quarloRecoveryFresh"_s, this);
    connect(exit, &QPushButton::clicked, this, [this] { choose(u"exit"_s); });
    connect(fresh, &QPushButton::clicked, this, [this] { choose(u"fresh"_s); });
    row->addWidget(exit);
    row->addStretch();
    row->addWidget(fresh);
    layout->addLayout(row);
}

// Stores the choice before accept() ends exec(). The dialog's result code is Accepted for all the
// buttons, "exit" included, so only choice() tells them apart.
void DatabaseRecoveryDialog::choose(const QString& choice) {
    choice_ = choice;
    accept();
}

// Returns a copy, since choice() refers to a member of the local dialog, which is destroyed on
// return.
QString choose_database_recovery(const QString& recovery_folder, const QString& backup) {
    DatabaseRecoveryDialog dialog(recovery_folder, backup);
    dialog.exec();
    return dialog.choice();
}

}  // namespace quarlo
