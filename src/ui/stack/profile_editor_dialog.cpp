/*
 * Collects the properties of a profile, either a new one or one being edited. The constructor
 * fills the widgets from the given record, or from an empty one that yields the fallbacks. Saving
 * goes through try_save(), which accepts the dialog only when name and colour pass their checks.
 * values() then reads the widgets and tidies the text, so it should be called after the dialog was
 * accepted.
 */
#include "ui/stack/profile_editor_dialog.h"

#include "ui/items/item_images.h"
#include "ui/items/item_texts.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/kit/no_wheel_spin_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "ui/stack/stack_texts.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// Counted in code points after whitespace is collapsed, as editor_valid_name() does it.
constexpr int EDITOR_MAX_NAME_LENGTH = 64;
const QString EDITOR_DEFAULT_COLOR = u"#6C63FF"_s;

QLabel* editor_field_label(const QString& key, QWidget* parent) {
    auto* label = new QLabel(i18n::get(key), parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(u"profileEditorLabel"_s);
    return label;
}

QPushButton* editor_button(const QString& key, const QString& style, QWidget* parent) {
    auto* button = new QPushButton(i18n::get(key), parent);
    button->setStyleSheet(style);
    button->setMinimumHeight(34);
    button->setMinimumWidth(96);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Trims both ends and turns each inner run of whitespace into one space. The check and values()
// both use it, so the name that is tested is the name that is returned: "  My   list " becomes "My
// list".
QString editor_collapsed_name(const QString& text) {
    return text.simplified();
}

bool editor_valid_name(const QString& text) {
    // Counting through UCS-4 makes a character outside the basic plane count once, though QString
    // holds it as two units. A name of 64 such emoji passes, while size() on the string would say
    // 128. A name of nothing but spaces collapses to length 0 and fails.
    const qsizetype length = editor_collapsed_name(text).toUcs4().size();
    return length >= 1 && length <= EDITOR_MAX_NAME_LENGTH;
}

}  // namespace

// Without a profile the dialog creates a new one, with another title and the embed choice on show.
// An estimate of 0 means there is none, and its label is left out.
ProfileEditorDialog::ProfileEditorDialog(QWidget* parent, const std::optional<Record>& profile,
                                         qint64 estimated_bytes)
    : QDialog(parent) {
    setProperty("geometryKey", u"_ProfileEditorDialog"_s);
    setWindowTitle(i18n::get(profile ? u"stack.edit_profile"_s : u"stack.save_profile"_s));
    items::apply_window_icon(this);
    setMinimumWidth(440);
    setStyleSheet(styles::window_base_style() % u"QLabel#profileEditorLabel { color: "_s %
                  TEXT_DIM % u"; font-size: 11px; "_s % styles::weight_rule(600) % u" }\n"
                  u"QLabel#profileEditorEstimate { color: "_s % TEXT_DIM %
                  u"; font-size: 10px; }\n"_s % styles::line_edit_style() %
                  styles::text_edit_style() % styles::combo_style() % styles::checkbox_style());
    // An empty record lets both cases run through the same code below, where each missing value
    // gets its fallback.
    const Record stored = profile.value_or(Record());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(6);

    layout->addWidget(editor_field_label(u"stack.profile_name"_s, this));
    name_ = new QLineEdit(record::text_or_empty(stored.value(record::NAME)), this);
    name_->setObjectName(u"profileName"_s);
    name_->setPlaceholderText(i18n::get(u"stack.profile_name_placeholder"_s));
    layout->addWidget(name_);

    layout->addWidget(editor_field_label(u"stack.profile_description"_s, this));
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(u"profileDescription"_s);
    description_->setPlainText(record::text_or_empty(stored.value(record::DESCRIPTION)));
    description_->setMaximumHeight(72);
    layout->addWidget(description_);

    layout->addWidget(editor_field_label(u"stack.profile_color"_s, this));
    color_ = new QLineEdit(record::text_or(stored.value(record::COLOR), EDITOR_DEFAULT_COLOR), this);
    color_->setObjectName(u"profileColor"_s);
    // Seven characters hold a colour written like the default, a # and six digits.
    color_->setMaxLength(7);
    layout->addWidget(color_);

    layout->addWidget(editor_field_label(u"stack.profile_load_mode"_s, this));
    load_mode_ = new NoWheelComboBox(this);
    load_mode_->setObjectName(u"profileLoadMode"_s);
    load_mode_->setMinimumHeight(34);
    load_mode_->addItem(i18n::get(u"stack.ask_each_time"_s), u"ask"_s);
    load_mode_->addItem(i18n::get(u"stack.replace"_s), u"replace"_s);
    load_mode_->addItem(i18n::get(u"stack.append"_s), u"append"_s);
    // A missing mode falls back to "ask" by the default argument. An unknown one gives -1 from
    // findData(), which max() lifts to 0, and that is "ask" as well, so "ask" has to stay the
    // first item.
    load_mode_->setCurrentIndex(
        std::max(0, load_mode_->findData(stored.value(record::LOAD_MODE, u"ask"_s).toString())));
    layout->addWidget(load_mode_);

    layout->addWidget(editor_field_label(u"stack.profile_paste_delay"_s, this));
    delay_ = new NoWheelSpinBox(this);
    delay_->setObjectName(u"profilePasteDelay"_s);
    delay_->setMinimumHeight(34);
    delay_->setRange(0, MAX_PASTE_DELAY_MS);
    delay_->setSuffix(u" ms"_s);
    // Clamped while still 64 bits wide, because narrowing first could turn a huge stored number
    // into a wrong but valid delay. A missing value reads as 0, and -20 also becomes 0.
    delay_->setValue(int(std::clamp<qint64>(stored.value(record::PASTE_DELAY_MS).toLongLong(), 0,
                                            MAX_PASTE_DELAY_MS)));
    layout->addWidget(delay_);

    layout->addSpacing(4);
    lock_ = new QCheckBox(i18n::get(u"stack.profile_lock_on_load"_s), this);
    lock_->setObjectName(u"profileLockOnLoad"_s);
    lock_->setChecked(stored.value(record::LOCK_ON_LOAD).toBool());
    layout->addWidget(lock_);
    // Editing never rewrites the items, so the choice would change nothing there.
    embed_ = new QCheckBox(i18n::get(u"stack.profile_embed_files"_s), this);
    embed_->setObjectName(u"profileEmbedFiles"_s);
    embed_->setVisible(!profile);
    layout->addWidget(embed_);

    if (estimated_bytes != 0) {
        auto* estimate = new QLabel(
            i18n::get(u"stack.profile_estimated_size"_s,
                      {{u"size"_s, items::format_bytes(estimated_bytes)}}),
            this);
        estimate->setObjectName(u"profileEditorEstimate"_s);
        estimate->setTextFormat(Qt::PlainText);
        layout->addWidget(estimate);
    }
    layout->addStretch();

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch();
    QPushButton* cancel = editor_button(u"common.cancel"_s, styles::btn_ghost(), this);
    cancel->setObjectName(u"profileCancel"_s);
    QPushButton* save = editor_button(u"common.save"_s, styles::btn_primary(), this);
    save->setObjectName(u"profileSave"_s);
    // Enter in a single-line field presses this button and so goes through try_save().
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &ProfileEditorDialog::try_save);
    name_->setFocus();
}

// Stops at the first invalid field, puts the focus there and leaves the dialog open. The name is
// checked before the colour, so with both wrong the focus goes to the name.
void ProfileEditorDialog::try_save() {
    if (!editor_valid_name(name_->text())) {
        name_->setFocus();
        return;
    }
    if (!stack_view::is_profile_color(color_->text())) {
        color_->setFocus();
        return;
    }
    accept();
}

ProfileEditorValues ProfileEditorDialog::values() const {
    ProfileEditorValues values;
    values.name = editor_collapsed_name(name_->text());
    values.description = description_->toPlainText().trimmed();
    // Upper case gives one spelling per colour: "#6c63ff" is returned as "#6C63FF".
    values.color = color_->text().trimmed().toUpper();
    values.load_mode = load_mode_->currentData().toString();
    values.paste_delay_ms = delay_->value();
    values.lock_on_load = lock_->isChecked();
    // isHidden() tells whether the box itself was hidden, as it is when editing. isVisible() would
    // not do: it is also false once the dialog has closed, and a ticked box would then be lost.
    values.embed_file_snapshots = !embed_->isHidden() && embed_->isChecked();
    return values;
}

}  // namespace quarlo
