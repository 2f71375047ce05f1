/*
 * Asks for confirmation before everything is deleted, and does no deleting itself. The constructor
 * builds the heading, the text from body_text and two buttons that end the dialog as rejected or
 * accepted. The caller runs it with exec and acts on the result alone, so no state has to be read
 * back.
 */
#include "ui/settings/reset_everything_dialog.h"

#include "ui/kit/compact_dialog.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/settings/settings_styles.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

ResetEverythingDialog::ResetEverythingDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(u"resetEverythingDialog"_s);
    setProperty("geometryKey", u"ResetEverythingDialog"_s);
    setProperty("skipGeometryPersistence", true);
    setWindowTitle(i18n::literal(u"Reset Everything"_s));
    // The path is tested first, so without the file the window keeps the icon it would have
    // anyway.
    if (const QString icon = paths::icon_window(); QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    setStyleSheet(styles::window_base_style());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    auto* heading = new QLabel(i18n::literal(u"Are you sure?"_s));
    heading->setObjectName(u"resetEverythingHeading"_s);
    heading->setStyleSheet(u"color: "_s % TEXT % u"; font-size: 14px; font-weight: 700;"_s);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* body = new QLabel(body_text());
    body->setObjectName(u"resetEverythingBody"_s);
    // body_text separates its lines with newline characters and indents with spaces; as rich text
    // both would collapse.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setStyleSheet(u"color: "_s % TEXT % u"; font-size: 12px;"_s);
    layout->addWidget(body);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(i18n::literal(u"Cancel"_s));
    cancel->setObjectName(u"resetEverythingCancel"_s);
    cancel->setStyleSheet(styles::btn_ghost());
    auto* confirm = new QPushButton(i18n::literal(u"Yes, Reset Everything"_s));
    confirm->setObjectName(u"resetEverythingConfirm"_s);
    confirm->setStyleSheet(settings_ui::btn_style(QString(RED), QString(RED_DIM), u"#FFB3B3"_s));
    for (QPushButton* button : {cancel, confirm}) {
        button->setFixedHeight(34);
        button->setCursor(Qt::PointingHandCursor);
        // Holds each button at the width its caption needs, so a long translation is not squeezed.
        // It comes after the style sheet, whose padding and font count towards the size hint.
        button->setMinimumWidth(button->sizeHint().width());
        buttons->addWidget(button);
    }
    // Enter presses Cancel, so deleting takes a deliberate choice of the other button.
    cancel->setDefault(true);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    lock_dialog_to_content(this, DialogFit{420, 480, 600, true});
}

// Static, so the text can be had without creating a dialog. Empty strings in the list become blank
// lines when joined.
QString ResetEverythingDialog::body_text() {
    QStringList lines{i18n::literal(u"This will permanently delete ALL data:"_s), QString()};
    // Each item is translated by itself and the bullet added afterwards, so translations hold only
    // the words.
    for (const QString& item : {u"All clipboard history"_s, u"All favorites"_s, u"All locked notes"_s, u"All settings"_s,
                                u"All temporary files"_s})
        lines << u"   \u2022  "_s + i18n::literal(item);
    lines << QString() << i18n::literal(u"Backups in your backup folder are kept."_s)
          << i18n::literal(u"Quarlo Clipboard will restart after the reset."_s)
          << i18n::literal(u"This cannot be undone."_s);
    return lines.join(u'\n');
}

}  // namespace quarlo
