/*
 * Builds the form for adding an item by hand and turns what it says into a write to the store. The
 * constructor lays out the widgets, and refresh_target() shows or hides the favorites-only rows
 * whenever the target changes. create() checks the text, decides between link and text, builds one
 * Record and passes it to create_favorite() or create_history_item(); after that it may copy the
 * item and accepts the dialog. Refused input and exceptions from the store end in show_error()
 * with the dialog still open. Both storing paths read tag_ids_, which set_tag_ids() keeps sorted.
 */
#include "ui/panel/new_item_dialog.h"

#include "core/capture/payload_writer.h"
#include "core/store/database.h"
#include "ui/items/item_images.h"
#include "ui/items/item_texts.h"
#include "ui/items/tag_picker_dialog.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/kit/tag_color_picker.h"
#include "ui/kit/window_geometry.h"
#include "ui/panel/panel_log.h"
#include "utils/constants.h"
#include "utils/link_recognition.h"
#include "utils/failure_text.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// The favorite form is taller because title, category and colour add three rows. refresh_target()
// picks between the two and caps the result to the screen.
constexpr int NEW_ITEM_HISTORY_HEIGHT = 520;
constexpr int NEW_ITEM_FAVORITE_HEIGHT = 620;
const QString NEW_ITEM_SOURCE = QString::fromUtf8(APP_NAME);
const QString NEW_ITEM_ERROR_COLOR = u"#ff7b8e"_s;

QLabel* new_item_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(u"newItemLabel"_s);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QComboBox* new_item_combo(const QString& name, const QList<std::pair<QString, QVariant>>& entries, QWidget* parent) {
    auto* combo = new NoWheelComboBox(parent);
    combo->setObjectName(name);
    for (const auto& [key, value] : entries)
        combo->addItem(i18n::get(key), value);
    return combo;
}

// The area of the primary screen without task bars and the like. It is empty when there is no
// screen, and the callers then use fixed sizes.
std::optional<QRect> new_item_screen_area() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return std::nullopt;
}

}  // namespace

NewItemDialog::NewItemDialog(Database& db, PayloadWriter* writer, QWidget* parent)
    : QDialog(parent), db_(db), writer_(writer) {
    setObjectName(u"newItemDialog"_s);
    setProperty("geometryKey", u"NewItemDialog"_s);
    setWindowTitle(i18n::get(u"new_item.title"_s));
    items::apply_window_icon(this);
    const std::optional<QRect> area = new_item_screen_area();
    // The minimum size shrinks on small screens, but not without limit. A 1920 x 1040 area gives
    // 1888 x 992, so the minimum stays 560 x 520; a 500 x 480 area gives 468 and 432, raised to
    // 480 x 460, and that becomes the minimum.
    const int largest_w = area ? std::max(480, area->width() - 32) : 560;
    const int largest_h = area ? std::max(460, area->height() - 48) : 620;
    setMinimumSize(std::min(560, largest_w), std::min(520, largest_h));
    setStyleSheet(u"QDialog#newItemDialog { background: "_s % BG % u"; }\n"_s % styles::window_base_style() %
                  u"QLabel#newItemLabel { color: "_s % TEXT % u"; font-size: 11px; "_s % styles::weight_rule(600) % u" }\n"_s %
                  styles::text_edit_style() % styles::line_edit_style() % styles::combo_style() %
                  styles::checkbox_style());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);
    auto* heading = new QLabel(i18n::get(u"new_item.title"_s), this);
    heading->setStyleSheet(u"font-size: 17px; font-weight: 700; color: "_s % TEXT % u';');
    column->addWidget(heading);

    content_ = new QPlainTextEdit(this);
    content_->setObjectName(u"newItemContent"_s);
    content_->setMinimumHeight(140);
    content_->setPlaceholderText(i18n::get(u"new_item.content_placeholder"_s));
    column->addWidget(content_, 1);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    form->setColumnStretch(1, 1);
    // rowCount() is read before either widget is added, so each call gets a row of its own below
    // the earlier ones. Label and field of a favorites-only row both go into favorite_rows_, since
    // hiding just one would leave half a row behind.
    const auto add_row = [this, form](QLabel* label, QWidget* field, bool favorites_only) {
        field->setMinimumHeight(32);
        const int row = form->rowCount();
        form->addWidget(label, row, 0);
        form->addWidget(field, row, 1);
        if (favorites_only)
            favorite_rows_ << label << field;
    };
    // create() compares the data strings "auto", "text" and "link", not the translated labels, so
    // these values must match the ones tested there.
    type_ = new_item_combo(u"newItemType"_s,
                           {{u"new_item.auto"_s, u"auto"_s},
                            {u"main.filters.text"_s, u"text"_s},
                            {u"main.filters.link"_s, u"link"_s}},
                           this);
    add_row(new_item_label(i18n::get(u"new_item.type"_s), this), type_, false);
    target_ = new_item_combo(u"newItemTarget"_s,
                             {{u"collections.scope_history"_s, QVariant::fromValue(EntityKind::History)},
                              {u"main.tab_favorites"_s, QVariant::fromValue(EntityKind::Favorite)}},
                             this);
    // Connected after the entries are in, so filling the combo does not call refresh_target()
    // while favorite_rows_ is still empty. The constructor calls it once itself when all rows
    // exist.
    connect(target_, &QComboBox::currentIndexChanged, this, &NewItemDialog::refresh_target);
    add_row(new_item_label(i18n::get(u"new_item.target"_s), this), target_, false);

    title_ = new QLineEdit(this);
    title_->setObjectName(u"newItemTitle"_s);
    add_row(new_item_label(i18n::get(u"new_item.custom_title"_s), this), title_, true);
    // Editable, so a category outside the list can be typed; NoInsert keeps such a text from
    // becoming an entry. Each entry shows a label and carries the stored category name as its
    // data, which chosen_category() maps back.
    category_ = new NoWheelComboBox(this);
    category_->setObjectName(u"newItemCategory"_s);
    category_->setEditable(true);
    category_->setInsertPolicy(QComboBox::NoInsert);
    for (const QString& category : items::DEFAULT_FAVORITE_CATEGORIES)
        category_->addItem(items::category_label(category), category);
    add_row(new_item_label(i18n::literal(u"Category"_s), this), category_, true);
    color_ = new TagColorPicker(this, i18n::get(u"new_item.no_color"_s));
    color_->setObjectName(u"newItemColor"_s);
    add_row(new_item_label(i18n::get(u"new_item.color"_s), this), color_, true);

    tags_button_ = new QPushButton(i18n::get(u"tags.choose"_s), this);
    tags_button_->setObjectName(u"newItemTags"_s);
    tags_button_->setStyleSheet(styles::btn_ghost());
    tags_button_->setCursor(Qt::PointingHandCursor);
    connect(tags_button_, &QPushButton::clicked, this, &NewItemDialog::choose_tags);
    add_row(new_item_label(i18n::get(u"tags.title"_s), this), tags_button_, false);
    column->addLayout(form);

    copy_after_ = new QCheckBox(i18n::get(u"new_item.copy_after"_s), this);
    copy_after_->setObjectName(u"newItemCopyAfter"_s);
    column->addWidget(copy_after_);

    // Plain text, so a failure message holding markup characters is shown literally; word wrap
    // lets a long one grow downwards instead of widening the dialog.
    error_ = new QLabel(this);
    error_->setObjectName(u"newItemError"_s);
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(u"color: "_s % NEW_ITEM_ERROR_COLOR % u"; font-size: 11px;"_s);
    column->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(i18n::get(u"common.cancel"_s), this);
    cancel->setObjectName(u"newItemCancel"_s);
    cancel->setStyleSheet(styles::btn_ghost());
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    create_ = new QPushButton(i18n::get(u"new_item.create"_s), this);
    create_->setObjectName(u"newItemCreate"_s);
    create_->setStyleSheet(styles::btn_primary());
    connect(create_, &QPushButton::clicked, this, &NewItemDialog::create);
    buttons->addWidget(create_);
    for (QPushButton* button : {cancel, create_}) {
        button->setMinimumHeight(32);
        button->setCursor(Qt::PointingHandCursor);
    }
    column->addLayout(buttons);
    // Return belongs to the text; Ctrl+Return creates from wherever the focus is.
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, this, &NewItemDialog::create);

    // History is the first entry and so the current one, which means no change signal has fired
    // yet: the favorites rows must be hidden by this call. It has to come after the last
    // add_row().
    refresh_target();
    content_->setFocus();
}

bool NewItemDialog::favorites_target() const {
    return target_->currentData().value<EntityKind>() == EntityKind::Favorite;
}

// Hiding a row keeps what was entered in it. A title typed for a favorite is still there after
// switching to history and back, while create_history_item() does not read it.
void NewItemDialog::refresh_target() {
    const bool favorites = favorites_target();
    for (QWidget* widget : std::as_const(favorite_rows_))
        widget->setVisible(favorites);
    // Once the size memory has sized the dialog, the user's size stays.
    if (window_geometry_initialized(this))
        return;
    // With an available height of 600 the cap is 552, so the favorite form opens at 552 instead of
    // 620 and the history form keeps its 520. The width is left as it is, and the minimum size
    // still applies to the result.
    const int wanted = favorites ? NEW_ITEM_FAVORITE_HEIGHT : NEW_ITEM_HISTORY_HEIGHT;
    const std::optional<QRect> area = new_item_screen_area();
    resize(width(), area ? std::min(wanted, area->height() - 48) : wanted);
}

// Changes only the dialog's own choice and the button text; the store sees the tags when create()
// runs. The ids are sorted in the dialog's copy, so tag_ids() may return them in another order
// than they were passed in.
void NewItemDialog::set_tag_ids(const QList<qint64>& ids) {
    tag_ids_ = ids;
    std::sort(tag_ids_.begin(), tag_ids_.end());
    tags_button_->setText(tag_ids_.isEmpty()
                              ? i18n::get(u"tags.choose"_s)
                              : i18n::get(u"tags.selected_count"_s, {{u"count"_s, tag_ids_.size()}}));
}

// A cancelled picker leaves the earlier choice alone, while an accepted empty one clears it. That
// is why the accepted flag is tested and not the list.
void NewItemDialog::choose_tags() {
    const auto [ids, accepted] = TagPickerDialog::choose(db_, tag_ids_, this);
    if (accepted)
        set_tag_ids(ids);
}

// Editing the text of an editable combo does not move its current index, so the index alone could
// name an entry the user has since typed over. Only when the text still equals that entry's label
// is its stored name returned; any other text is taken as typed, without outer spaces, and an
// empty one becomes the default category.
QString NewItemDialog::chosen_category() const {
    const QString typed = category_->currentText().trimmed();
    const int index = category_->currentIndex();
    if (index >= 0 && typed == category_->itemText(index))
        return category_->itemData(index).toString();
    return typed.isEmpty() ? record::DEFAULT_CATEGORY : typed;
}

void NewItemDialog::show_error(const QString& text) {
    error_->setText(text);
}

// Connected to the button and to Ctrl+Return, and callable directly. Each early return leaves the
// dialog open with an error shown; accept() is reached only after the store call went through and
// created_entity_ is set.
void NewItemDialog::create() {
    const QString text = content_->toPlainText().trimmed();
    if (text.isEmpty()) {
        show_error(i18n::get(u"new_item.empty_error"_s));
        return;
    }
    const QString type = type_->currentData().toString();
    // An empty result is read as "not a link". That is an error only when the user asked for a
    // link; under "auto" it just means text.
    const QString link = normalize_url(text);
    if (type == u"link" && link.isEmpty()) {
        show_error(i18n::get(u"new_item.invalid_link"_s));
        return;
    }
    // Under "auto" a text that normalizes becomes a link and is stored in its normalized form.
    // With "text" chosen the same input stays a text, exactly as typed apart from the trimmed
    // ends.
    const bool is_link = type == u"link" || (type == u"auto" && !link.isEmpty());
    const QString stored_text = is_link ? link : text;
    // The size counts UTF-8 bytes of the text actually stored, not characters: "é" is 2 bytes and
    // "€" is 3. The id is null because the store has not assigned one yet.
    const Record item = {{record::ID, QVariant()},
                         {record::CONTENT_TYPE, is_link ? u"link"_s : u"text"_s},
                         {record::CONTENT_TEXT, stored_text},
                         {record::CONTENT_BLOB, QVariant()},
                         {record::SOURCE_APP, NEW_ITEM_SOURCE},
                         {record::SIZE_BYTES, qint64(stored_text.toUtf8().size())}};
    // What the clipboard gets. create_history_item() replaces it with the stored row when it can
    // read that back; for a favorite it stays the record built above.
    Record to_copy = item;
    try {
        if (favorites_target()) {
            created_entity_ = std::pair(EntityKind::Favorite, create_favorite(item));
        } else {
            const std::optional<qint64> id = create_history_item(item, &to_copy);
            // No id means create_history_item() has already shown its error, so this must not
            // overwrite it or accept the dialog.
            if (!id)
                return;
            created_entity_ = std::pair(EntityKind::History, *id);
        }
    } catch (const std::exception& e) {
        // A favorite is stored whole or not at all; a history item keeps what was stored
        // before the failure, and a second Create completes it.
        show_error(failure_text(e, u"errors.store_failed"_s, lcPanel, "New item"));
        return;
    }
    // Comes after the store write, so a refused item does not reach the clipboard. Without a
    // writer the ticked box has no effect.
    if (copy_after_->isChecked() && writer_)
        writer_->apply_item_to_clipboard(to_copy, {}, u"manual-item"_s);
    accept();
}

// Gathers item, category, title, colour and tags in one draft, so the store gets everything in a
// single call. It catches nothing: an exception travels on to create(), which shows it.
qint64 NewItemDialog::create_favorite(const Record& item) {
    FavoriteDraft draft;
    draft.item = item;
    draft.category = chosen_category();
    draft.title = title_->text();
    draft.color = color_->currentData().toString();
    draft.tag_ids = tag_ids_;
    return db_.create_favorite(draft).id;
}

std::optional<qint64> NewItemDialog::create_history_item(const Record& item, Record* stored) {
    const QString type = item.value(record::CONTENT_TYPE).toString();
    const QString text = item.value(record::CONTENT_TEXT).toString();
    // Must be asked before add_item(): afterwards the lookup would find the row just added, and
    // each new item would look reused to apply_tags().
    const bool existed = db_.find_exact_item(type, text).has_value();
    AddItemOptions options;
    options.content_text = text;
    options.source_app = NEW_ITEM_SOURCE;
    const std::optional<qint64> id = db_.add_item(type, item.value(record::SIZE_BYTES).toLongLong(), options);
    if (!id) {
        show_error(i18n::get(u"new_item.create_failed"_s));
        return std::nullopt;
    }
    // Reading the row back gives the caller a record with its id. If it cannot be found, `stored`
    // keeps what the caller put there.
    if (const std::optional<Record> row = db_.get_item(*id))
        *stored = *row;
    apply_tags(*id, existed);
    return id;
}

// A new item gets exactly the chosen tags, even none. A reused one must not lose tags it already
// has, so the full union is written: choosing 3 and 7 for an item tagged 5 and 7 stores 3, 5, 7.
void NewItemDialog::apply_tags(qint64 id, bool reused) {
    const EntityKind entity = EntityKind::History;
    if (!reused) {
        db_.set_entity_tags(entity, id, tag_ids_);
        return;
    }
    // Nothing chosen for a reused item means its tags stay untouched, so no write is needed.
    if (tag_ids_.isEmpty())
        return;
    QList<qint64> ids = tag_ids_;
    // Tags already chosen are skipped to keep the list free of duplicates, and a tag record
    // without an id is passed over.
    for (const Record& tag : db_.get_entity_tags(entity, id)) {
        if (const std::optional<qint64> tag_id = record::id(tag); tag_id && !ids.contains(*tag_id))
            ids.append(*tag_id);
    }
    std::sort(ids.begin(), ids.end());
    db_.set_entity_tags(entity, id, ids);
}

}  // namespace quarlo
