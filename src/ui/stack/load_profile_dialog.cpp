/*
 * Asks how a profile is to be loaded and keeps the answer in mode_. Each button stores its answer
 * and closes the dialog, so the caller reads mode() afterwards. Closing it without a button leaves
 * mode_ empty, the same as cancelling.
 */
#include "ui/stack/load_profile_dialog.h"

#include "ui/items/item_images.h"
#include "ui/kit/compact_dialog.h"
#include "ui/kit/styles.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

LoadProfileDialog::LoadProfileDialog(QWidget* parent, const QString& profile_name)
    : QDialog(parent) {
    setProperty("geometryKey", u"_LoadProfileDialog"_s);
    setWindowTitle(i18n::get(u"stack.profile_load"_s));
    items::apply_window_icon(this);
    setStyleSheet(styles::window_base_style());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(14);
    auto* text = new QLabel(i18n::get(u"stack.profile_load_choice"_s, {{u"name"_s, profile_name}}),
                            this);
    text->setObjectName(u"loadProfileText"_s);
    // Keeps a profile name that looks like markup from being rendered as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    // Adds one button; an empty answer makes it the cancel button. "append" gives the object name
    // "loadProfile_append".
    const auto add = [&](const QString& key, const QString& style, const QString& answer) {
        auto* button = new QPushButton(i18n::get(key), this);
        button->setObjectName(answer.isEmpty() ? u"loadProfileCancel"_s : u"loadProfile_"_s + answer);
        button->setStyleSheet(style);
        button->setMinimumHeight(34);
        button->setCursor(Qt::PointingHandCursor);
        // The answer is captured by copy, since the click comes after the constructor has
        // returned, and stored before the dialog closes.
        connect(button, &QPushButton::clicked, this, [this, answer] {
            mode_ = answer;
            if (answer.isEmpty())
                reject();
            else
                accept();
        });
        row->addWidget(button, 1);
        return button;
    };
    add(u"stack.replace"_s, styles::btn_primary(), u"replace"_s)->setDefault(true);
    add(u"stack.append"_s, styles::btn_ghost(), u"append"_s);
    add(u"common.cancel"_s, styles::btn_ghost(), QString());
    layout->addLayout(row);

    // Runs last, when the text and buttons are in the layout.
    lock_dialog_to_content(this, {.min_width = 390, .preferred_width = 440, .max_width = 560});
}

}  // namespace quarlo
