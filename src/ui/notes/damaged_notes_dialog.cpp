/*
 * Puts a question with three answers to the user and keeps the pick in choice_. Each button's
 * handler stores its answer before it ends the dialog, so a caller that reads choice() after
 * exec() finds Keep, Delete or none. Closing with Escape or the title bar leaves choice_
 * untouched, which also reads as none.
 */
#include "ui/notes/damaged_notes_dialog.h"

#include "ui/kit/compact_dialog.h"
#include "ui/kit/styles.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

DamagedNotesDialog::DamagedNotesDialog(int count, QWidget* parent) : QDialog(parent) {
    setObjectName(u"quarloVaultDamagedQuestion"_s);
    setProperty("geometryKey", u"DamagedNotesDialog"_s);
    setWindowTitle(i18n::get(u"vault.change_pin_action"_s));
    if (const QString icon = paths::icon_window(); QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    setStyleSheet(styles::window_base_style());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(14);
    auto* text = new QLabel(i18n::get(u"vault.damaged_question"_s, {{u"count"_s, count}}), this);
    text->setObjectName(u"quarloVaultDamagedText"_s);
    // Plain text keeps Qt from guessing at markup in the translated sentence.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    // The answer is captured by value, since the parameters of this helper are gone when the click
    // comes. The button is returned so that a call can set it up further, as the first one does.
    const auto add = [&](const QString& key, const QString& name, const QString& style,
                         std::optional<VaultManager::DamagedNotes> answer) {
        auto* button = new QPushButton(i18n::get(key), this);
        button->setObjectName(name);
        button->setStyleSheet(style);
        button->setMinimumHeight(34);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, answer] {
            choice_ = answer;
            if (answer)
                accept();
            else
                reject();
        });
        row->addWidget(button, 1);
        return button;
    };
    // Keep is the default button, so a hasty Enter deletes nothing.
    add(u"vault.damaged_keep"_s, u"quarloVaultKeepDamaged"_s, styles::btn_primary(),
        VaultManager::DamagedNotes::Keep)
        ->setDefault(true);
    add(u"common.delete"_s, u"quarloVaultDeleteDamaged"_s, styles::btn_danger(),
        VaultManager::DamagedNotes::Delete);
    add(u"common.cancel"_s, u"quarloVaultCancelChange"_s, styles::btn_ghost(), std::nullopt);
    layout->addLayout(row);

    lock_dialog_to_content(this, {.min_width = 400, .preferred_width = 480, .max_width = 600});
}

}  // namespace quarlo
