/*
 * Shows the tags of the store as a list of check boxes and hands back the ids the user settled on.
 * The settled choice lives in selected_, while the boxes hold the live ticks; rebuilding the list
 * sets the boxes from selected_, so ticks must be copied into it first or they are lost. A new tag
 * or a visit to the tag manager follows that path: take the ticks, change the catalogue, rebuild.
 * Accepting copies the ticks one last time, and the static helpers read the result from the dialog
 * before deleting it.
 */
#include "ui/items/tag_picker_dialog.h"

#include "core/store/database.h"
#include "core/store/record_keys.h"
#include "ui/items/manage_tags_dialog.h"
#include "ui/items/tag_events.h"
#include "ui/items/tag_display_color.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/palette.h"
#include "ui/kit/qt_i18n.h"
#include "ui/kit/styles.h"
#include "ui/kit/tag_color_picker.h"
#include "utils/failure_text.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <exception>

// The category shares its string with the one for temporary PNG files, so one logging rule for
// "item_card" governs both.
Q_LOGGING_CATEGORY(lcTagPicker, "item_card")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// No button is the dialog's default: Return in the name field creates a tag and must not
// press Manage or close the picker as well.
QPushButton* picker_button(const QString& key, const QString& style, QWidget* parent) {
    auto* button = new QPushButton(i18n::get(key), parent);
    button->setStyleSheet(style);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

// The colour strip sits at the row's leading edge, which style sheets do not mirror.
QString picker_check_style(const QString& color, bool rtl) {
    // The one-sided 4px border has to follow the general 1px border, because a later declaration
    // in a style sheet rule overrides an earlier one. A tag with a blank colour gets its strip in
    // TEXT_DIM through tag_display_color.
    return styles::checkbox_style() % u"\nQCheckBox { padding: 7px; border: 1px solid "_s % BORDER %
           (rtl ? u"; border-right: 4px solid "_s : u"; border-left: 4px solid "_s) %
           tag_display_color(color) %
           u"; border-radius: 6px; background: "_s % BG_CARD % u"; }"_s;
}

// A QSet has no defined order, so the ids are sorted to give callers the same list for the same
// selection.
QList<qint64> sorted_ids(const QSet<qint64>& ids) {
    QList<qint64> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// The starting ids go into a set, which drops repeats: 7, 3, 7 comes back from selected_ids as 3,
// 7. Ids that no longer name a tag are dropped by the first render at the end of the constructor.
TagPickerDialog::TagPickerDialog(Database& db, const QList<qint64>& selected_ids,
                                 QWidget* parent, bool bulk_mode)
    : QDialog(parent),
      db_(db),
      selected_(selected_ids.begin(), selected_ids.end()),
      bulk_mode_(bulk_mode) {
    setProperty("geometryKey", u"TagPickerDialog"_s);
    setWindowTitle(i18n::get(u"tags.choose"_s));
    setStyleSheet(u"QDialog { background: "_s % BG % u"; color: "_s % TEXT % u"; "_s %
                  styles::family_rule() % u" }"_s);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    auto* heading = new QLabel(i18n::get(u"tags.choose"_s), this);
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(u"color: "_s % TEXT % u"; font-size: 16px; font-weight: 700;"_s);
    layout->addWidget(heading);

    auto* create_row = new QHBoxLayout();
    name_ = new QLineEdit(this);
    name_->setStyleSheet(styles::line_edit_style());
    qt_i18n::set_placeholder_text(name_, i18n::get(u"tags.new_placeholder"_s));
    color_ = new TagColorPicker(this);
    auto* add = picker_button(u"tags.add"_s, styles::btn_primary(), this);
    create_row->addWidget(name_, 1);
    create_row->addWidget(color_);
    create_row->addWidget(add);
    layout->addLayout(create_row);
    // The button and Return in the name field lead to the same slot, which ignores a blank name,
    // so a stray Return does nothing.
    connect(add, &QPushButton::clicked, this, &TagPickerDialog::quick_create);
    connect(name_, &QLineEdit::returnPressed, this, &TagPickerDialog::quick_create);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(styles::scrollbar_style());
    auto* body = new QWidget(scroll);
    body->setObjectName(u"tagPickerList"_s);
    // The rule selects by object name so that it reaches only this container; a bare declaration
    // would be inherited by the check boxes inside it.
    body->setStyleSheet(u"QWidget#tagPickerList { background: transparent; }"_s);
    list_ = new QVBoxLayout(body);
    list_->setContentsMargins(4, 4, 4, 4);
    list_->setSpacing(6);
    // QScrollArea needs the widget to have its layout before it is set; the rows added to that
    // layout later then resize the content.
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout();
    auto* manage_button = picker_button(u"tags.manage"_s, styles::btn_ghost(), this);
    auto* cancel = picker_button(u"common.cancel"_s, styles::btn_ghost(), this);
    buttons->addWidget(manage_button);
    buttons->addStretch();
    buttons->addWidget(cancel);
    connect(manage_button, &QPushButton::clicked, this, &TagPickerDialog::manage);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both bulk buttons work on the same ticks and differ only in the operation they record;
    // single mode has one Save button and records no operation.
    if (bulk_mode_) {
        auto* remove = picker_button(u"tags.remove_from_items"_s, styles::btn_ghost(), this);
        auto* add_to = picker_button(u"tags.add_to_items"_s, styles::btn_primary(), this);
        buttons->addWidget(remove);
        buttons->addWidget(add_to);
        connect(remove, &QPushButton::clicked, this, [this] { finish_bulk(u"remove"_s); });
        connect(add_to, &QPushButton::clicked, this, [this] { finish_bulk(u"add"_s); });
    } else {
        auto* save = picker_button(u"common.save"_s, styles::btn_primary(), this);
        save->setObjectName(u"tagPickerSave"_s);
        buttons->addWidget(save);
        connect(save, &QPushButton::clicked, this, [this] {
            // The ticks must be in selected_ before the dialog closes, since choose reads
            // selected_ids and not the boxes. No ticks at all is a valid answer here: it means the
            // item is to have no tags.
            take_ticks();
            accept();
        });
    }
    layout->addLayout(buttons);
    // An explicit minimum size stops the layout from enforcing its own, which would let the
    // buttons' texts be cut in the longer languages.
    setMinimumSize(layout->minimumSize().expandedTo(QSize(420, 460)));
    // Comes last because render fills list_ and parents the check boxes to the scroll area's
    // content widget, both made above.
    render();
}

// The ids are filled in even when the user cancels, and may then include ticks taken along the way
// by creating a tag or opening the manager. Callers must look at the bool before using them.
std::pair<QList<qint64>, bool> TagPickerDialog::choose(Database& db,
                                                       const QList<qint64>& selected_ids,
                                                       QWidget* parent) {
    // exec runs a nested event loop in which the parent, and this dialog with it, can be
    // destroyed. The QPointer then turns null, the result is an empty list with false, and
    // deleting the null pointer does nothing.
    const QPointer<TagPickerDialog> dialog = new TagPickerDialog(db, selected_ids, parent);
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    const QList<qint64> ids = dialog ? dialog->selected_ids() : QList<qint64>{};
    delete dialog.data();
    return {ids, accepted};
}

// The operation is set only by finish_bulk just before it accepts, so a cancelled dialog gives
// nullopt there, although the ids may still hold the starting selection.
std::tuple<QList<qint64>, std::optional<QString>, bool> TagPickerDialog::choose_bulk(
    Database& db, QWidget* parent, const QList<qint64>& selected_ids) {
    const QPointer<TagPickerDialog> dialog = new TagPickerDialog(db, selected_ids, parent, true);
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    QList<qint64> ids;
    std::optional<QString> operation;
    if (dialog) {
        ids = dialog->selected_ids();
        operation = dialog->operation();
    }
    delete dialog.data();
    return {ids, operation, accepted};
}

QList<qint64> TagPickerDialog::selected_ids() const {
    return sorted_ids(selected_);
}

// Reads the boxes themselves and leaves selected_ alone, so finish_bulk can look for ticks before
// it commits to anything.
QList<qint64> TagPickerDialog::ticked_ids() const {
    QList<qint64> out;
    for (auto it = checks_.cbegin(); it != checks_.cend(); ++it) {
        if (it.value()->isChecked())
            out.append(it.key());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Replaces the whole selection instead of adding to it, so that unticked tags leave it. An id with
// no box yet has to be inserted after this call, as quick_create does.
void TagPickerDialog::take_ticks() {
    const QList<qint64> ticked = ticked_ids();
    selected_ = QSet<qint64>(ticked.begin(), ticked.end());
}

// Rebuilds the rows from the store and ticks those in selected_. Callers with boxes on screen run
// take_ticks first, because the old boxes are deleted here.
void TagPickerDialog::render() {
    // Cleared before the widgets are deleted, so that the hash never holds pointers to dead check
    // boxes.
    checks_.clear();
    // takeAt passes ownership of the layout item but not of its widget, so both are deleted. The
    // stretch at the end has no widget, and deleting its null pointer is harmless.
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QList<Record> tags;
    try {
        tags = db_.list_tags();
    } catch (const std::exception& e) {
        dialogs::message(
            this, i18n::get(u"tags.choose"_s),
            failure_text(e, u"errors.store_failed"_s, lcTagPicker, "Reading the tags"));
    }
    // Collects the ids that exist now, to trim the selection after the loop: with 2, 5 and 9
    // selected and tags 2, 5 and 7 in the store, 2 and 5 remain.
    QSet<qint64> present;
    for (const Record& tag : tags) {
        const qint64 id = tag.value(record::ID).toLongLong();
        present.insert(id);
        const QString name = tag.value(record::NAME).toString();
        auto* check = new QCheckBox(name, list_->parentWidget());
        check->setAccessibleName(name);
        check->setChecked(selected_.contains(id));
        check->setStyleSheet(
            picker_check_style(tag.value(record::COLOR).toString(), isRightToLeft()));
        list_->addWidget(check);
        checks_.insert(id, check);
    }
    // Tags deleted or merged away in the manager leave the selection.
    selected_.intersect(present);
    if (tags.isEmpty()) {
        auto* empty = new QLabel(i18n::get(u"tags.empty"_s), list_->parentWidget());
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(u"color: "_s % TEXT_DIM % u"; padding: 30px;"_s);
        list_->addWidget(empty);
    }
    // Keeps a short list at the top of the area. It is a layout item like the rows, so the next
    // render removes it and adds a new one after them.
    list_->addStretch();
}

// Creates the tag first and touches the dialog's state only once that has worked. With 3 and 5
// ticked and a new id 8, selected_ becomes 3, 5, 8 and the rebuilt list shows the new tag already
// ticked.
void TagPickerDialog::quick_create() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty())
        return;
    qint64 id = 0;
    try {
        id = db_.create_tag(name, color_->currentData().toString());
    } catch (const std::exception& e) {
        // The typed name and the ticks stay for the user to correct.
        dialogs::message(this, i18n::get(u"tags.add"_s),
                         failure_text(e, u"errors.store_failed"_s, lcTagPicker, "Creating a tag"));
        return;
    }
    take_ticks();
    // Must follow take_ticks, which would otherwise overwrite the set and drop the new id, as it
    // has no check box until render runs.
    selected_.insert(id);
    name_->clear();
    render();
    Q_EMIT tag_events().catalog_changed();
}

// The ticks are saved before the manager opens and the list is rebuilt however it was closed, so
// renamed, merged or deleted tags show up at once. The inner block destroys the manager before the
// rebuild.
void TagPickerDialog::manage() {
    take_ticks();
    {
        ManageTagsDialog manager(db_, this);
        manager.exec();
    }
    render();
}

// With nothing ticked the dialog simply stays open, which is what lets choose_bulk promise
// non-empty ids on acceptance. The selection and operation are stored before accept, as the caller
// reads them once exec returns.
void TagPickerDialog::finish_bulk(const QString& operation) {
    const QList<qint64> ticked = ticked_ids();
    if (ticked.isEmpty())
        return;
    selected_ = QSet<qint64>(ticked.begin(), ticked.end());
    operation_ = operation;
    accept();
}

}  // namespace quarlo
