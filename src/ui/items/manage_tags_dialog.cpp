/*
 * Shows the stored tags as rows, each with a colour dot, the name and usage count, a colour picker
 * and buttons to rename and delete. render() reads the tags from the database and builds the
 * widgets anew; a row's signals carry the tag's id into recolor(), rename() or remove(), which
 * write to the database and emit catalog_changed. Renaming and deleting then rebuild the list
 * through schedule_render(), while recolouring restyles the dot in place. Exceptions from the
 * store are caught and shown as messages.
 */
#include "ui/items/manage_tags_dialog.h"

#include "core/store/database.h"
#include "core/store/record_keys.h"
#include "core/store/tag_name_taken_error.h"
#include "ui/items/tag_display_color.h"
#include "ui/items/tag_events.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/kit/tag_color_picker.h"
#include "utils/failure_text.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <exception>

Q_LOGGING_CATEGORY(lcManageTags, "item_card")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

QString dot_style(const QString& color) {
    return u"color: "_s % tag_display_color(color) % u"; font-size: 14px;"_s;
}

QPushButton* manager_button(const QString& key, QWidget* parent) {
    auto* button = new QPushButton(i18n::get(key), parent);
    button->setStyleSheet(styles::btn_ghost());
    button->setCursor(Qt::PointingHandCursor);
    // Buttons inside a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them.
    button->setAutoDefault(false);
    return button;
}

void show_store_error(QWidget* parent, const QString& title_key, const std::exception& e) {
    dialogs::message(parent, i18n::get(title_key),
                     failure_text(e, u"errors.store_failed"_s, lcManageTags, "Changing the tags"));
}

}  // namespace

ManageTagsDialog::ManageTagsDialog(Database& db, QWidget* parent) : QDialog(parent), db_(db) {
    setProperty("geometryKey", u"ManageTagsDialog"_s);
    setWindowTitle(i18n::get(u"tags.manage"_s));
    setMinimumSize(500, 260);
    resize(500, 300);
    setStyleSheet(u"QDialog { background: "_s % BG % u"; color: "_s % TEXT % u"; "_s %
                  styles::family_rule() % u" }\nQLabel { color: "_s % TEXT % u"; }"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(8);
    // The layout has to be installed by now: render() fetches it through layout() and casts it
    // without a check.
    render();
}

// Queues one rebuild for a later pass of the event loop; calls made before it runs are absorbed by
// render_queued_. The timer is bound to this dialog, so it does not fire into a destroyed one.
void ManageTagsDialog::schedule_render() {
    // Never rebuild from inside the slot of a button that the rebuild deletes.
    if (render_queued_)
        return;
    render_queued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before render(), so a request that arrives while the rebuild runs queues another
        // one instead of being dropped.
        render_queued_ = false;
        render();
    });
}

void ManageTagsDialog::render() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // takeAt() hands the item over, and deleting a layout item leaves its widget alive, so both
    // are deleted. The scroll area takes its rows and the layout behind body_ with it, which is
    // why body_ is reset afterwards.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    body_ = nullptr;

    auto* heading = new QLabel(i18n::get(u"tags.manage"_s), this);
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    layout->addWidget(heading);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(styles::scrollbar_style());
    auto* body = new QWidget(scroll);
    body->setObjectName(u"manageTagsList"_s);
    body->setStyleSheet(u"QWidget#manageTagsList { background: transparent; }"_s);
    body_ = new QVBoxLayout(body);
    body_->setContentsMargins(0, 0, 4, 0);
    body_->setSpacing(6);
    scroll->setWidget(body);
    // The stretch factor gives spare height to the list, so the heading and the close button keep
    // their size.
    layout->addWidget(scroll, 1);

    QList<Record> tags;
    try {
        tags = db_.list_tags();
    } catch (const std::exception& e) {
        // Carries on after a failed read, so the dialog still gets its close button.
        show_store_error(this, u"tags.manage"_s, e);
    }
    for (const Record& tag : tags)
        body_->addWidget(build_row(tag));
    if (tags.isEmpty()) {
        auto* empty = new QLabel(i18n::get(u"tags.empty"_s), body);
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(u"color: "_s % TEXT_DIM % u"; padding: 28px;"_s);
        body_->addWidget(empty);
    }
    // Takes up the height left below the last row, keeping a short list at the top.
    body_->addStretch();

    auto* close = manager_button(u"common.close"_s, this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close);
}

// Needs body_ to be set, because the row becomes a child of the widget that body_ lays out. The
// handlers copy the id and name, so they hold the values of the last render().
QWidget* ManageTagsDialog::build_row(const QVariantMap& tag) {
    const qint64 id = tag.value(record::ID).toLongLong();
    const QString name = tag.value(record::NAME).toString();
    const QString color = tag.value(record::COLOR).toString();
    // A tag on 3 history items and 2 favorites shows as "name (5)"; a count absent from the map
    // reads as 0.
    const qint64 uses = tag.value(record::HISTORY_COUNT).toLongLong() +
                        tag.value(record::FAVORITE_COUNT).toLongLong();

    auto* row = new QWidget(body_->parentWidget());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 5, 8, 5);

    auto* dot = new QLabel(u"●"_s, row);
    dot->setStyleSheet(dot_style(color));
    line->addWidget(dot);

    auto* label = new QLabel(row);
    // Tag names are typed by the user; as plain text, a name such as "<b>x</b>" appears literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(name % u" ("_s % QString::number(uses) % u')');
    line->addWidget(label, 1);

    // A none entry, so a colourless tag reads as such and a colour can be taken off again.
    auto* picker = new TagColorPicker(row, i18n::get(u"tags.no_color"_s));
    // Selected before the signal is connected, so showing the stored colour is not taken for a
    // change by the user and written back.
    picker->select_color(color.trimmed().toUpper());
    // The raw dot pointer is sound because picker and dot belong to the same row and are deleted
    // together.
    connect(picker, &QComboBox::currentIndexChanged, this,
            [this, id, picker, dot] { recolor(id, picker->currentData().toString(), dot); });
    line->addWidget(picker);

    auto* rename_button = manager_button(u"common.rename"_s, row);
    rename_button->setFixedHeight(30);
    rename_button->setToolTip(i18n::get(u"common.rename"_s));
    rename_button->setAccessibleName(i18n::get(u"common.rename"_s));
    connect(rename_button, &QPushButton::clicked, this, [this, id, name] { rename(id, name); });
    line->addWidget(rename_button);

    auto* delete_button = new QPushButton(row);
    delete_button->setFixedSize(30, 30);
    delete_button->setStyleSheet(styles::btn_danger() % u"\nQPushButton { padding: 0px; }"_s);
    delete_button->setIcon(ui_icon(u"trash"_s, u"#FF5C7A"_s, u"#FFFFFF"_s));
    delete_button->setIconSize(QSize(16, 16));
    delete_button->setCursor(Qt::PointingHandCursor);
    delete_button->setAutoDefault(false);
    delete_button->setToolTip(i18n::get(u"common.delete"_s));
    delete_button->setAccessibleName(i18n::get(u"common.delete"_s));
    connect(delete_button, &QPushButton::clicked, this, [this, id, name] { remove(id, name); });
    line->addWidget(delete_button);
    return row;
}

// Writes the picked colour, with an empty string stored as no colour. The row is not rebuilt, so
// the picker whose signal is being handled stays alive.
void ManageTagsDialog::recolor(qint64 id, const QString& color, QWidget* dot) {
    bool updated = false;
    try {
        updated = db_.update_tag_color(
            id, color.isEmpty() ? std::nullopt : std::optional<QString>(color));
    } catch (const std::exception& e) {
        show_store_error(this, u"tags.manage"_s, e);
        return;
    }
    // Nothing was updated, so the dot keeps its colour and no change is announced.
    if (!updated)
        return;
    dot->setStyleSheet(dot_style(color));
    Q_EMIT tag_events().catalog_changed();
}

// Tries a plain rename first and merges only after the user agrees. A cancelled prompt or a name
// of nothing but blanks leaves the tag alone.
void ManageTagsDialog::rename(qint64 id, const QString& name) {
    const auto [typed, accepted] =
        dialogs::prompt_text(this, i18n::get(u"tags.rename"_s),
                             i18n::get(u"tags.rename_prompt"_s), name);
    const QString new_name = typed.trimmed();
    if (!accepted || new_name.isEmpty())
        return;
    try {
        db_.rename_tag(id, new_name);
    } catch (const TagNameTakenError&) {
        if (dialogs::confirm(this, i18n::get(u"tags.merge"_s),
                             dialogs::UserText{i18n::get(u"tags.merge_confirm"_s,
                                                                 {{u"name"_s, new_name}})})) {
            // Needs its own try: an exception thrown inside a handler is not caught by the
            // handlers beside it.
            try {
                db_.rename_tag(id, new_name, true);
            } catch (const std::exception& e) {
                show_store_error(this, u"tags.rename"_s, e);
            }
        }
    } catch (const std::exception& e) {
        show_store_error(this, u"tags.rename"_s, e);
    }
    Q_EMIT tag_events().catalog_changed();
    // The rebuild also gives the row's handlers the new name, since they hold a copy of the old
    // one.
    schedule_render();
}

void ManageTagsDialog::remove(qint64 id, const QString& name) {
    if (!dialogs::confirm(this, i18n::get(u"tags.delete"_s),
                          dialogs::UserText{i18n::get(u"tags.delete_confirm"_s, {{u"name"_s, name}})},
                          u"common.yes"_s, u"common.no"_s, true))
        return;
    try {
        db_.delete_tag(id);
    } catch (const std::exception& e) {
        show_store_error(this, u"tags.delete"_s, e);
        // A failed delete leaves the rows as they are and announces nothing.
        return;
    }
    Q_EMIT tag_events().catalog_changed();
    schedule_render();
}

}  // namespace quarlo
