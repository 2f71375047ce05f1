/*
 * Builds and runs the form that creates or edits a collection. The constructor hands the stored
 * record to build(), which makes the fields, fills them and notes the starting state of those that
 * may not show a stored value exactly. On Save, save() gathers the fields into a draft through
 * collect_rules(), size_bytes() and chosen_color(), and these use the noted state to give back an
 * untouched value as it was stored. The dialog closes as accepted only when the database takes the
 * draft; a failure leaves it open with a message under the form.
 */
#include "ui/panel/collection_dialog.h"

#include "core/store/collection_draft.h"
#include "core/store/collection_name_taken_error.h"
#include "core/store/database.h"
#include "core/store/record_not_found.h"
#include "ui/items/item_images.h"
#include "ui/items/tag_picker_dialog.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/kit/no_wheel_double_spin_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/kit/tag_color_picker.h"
#include "ui/kit/window_geometry.h"
#include "ui/panel/panel_log.h"
#include "utils/failure_text.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// Heights for the dialog with the advanced rules hidden or shown. They are wishes, not guarantees:
// each is cut down with std::min to what the screen allows before it is used.
constexpr int EDITOR_MIN_HEIGHT_HIDDEN = 390;
constexpr int EDITOR_MIN_HEIGHT_SHOWN = 560;
constexpr int EDITOR_HEIGHT_HIDDEN = 420;
constexpr int EDITOR_HEIGHT_SHOWN = 620;
// Upper end of both size fields, in megabytes. A larger stored size is displayed as this value,
// yet size_bytes() still returns the stored one while the field is untouched.
constexpr double EDITOR_MAX_MB = 102400;
const QString EDITOR_ERROR_COLOR = u"#ff7b8e"_s;

// Snapshot choice values; "any" leaves the key out.
const QString SNAPSHOT_ANY = u"any"_s;
const QString SNAPSHOT_YES = u"yes"_s;
const QString SNAPSHOT_NO = u"no"_s;

// Fills a combo box with pairs of translation key and stored value, and selects the entry whose
// value equals `stored`. findData() gives -1 for a value that is not in the list, and std::max
// turns that into 0, so the first entry doubles as the default: a collection without a scope
// starts on "history". Put the neutral choice first when adding a list.
QComboBox* editor_combo(const QString& name, const QList<std::pair<QString, QString>>& entries,
                        const QString& stored, QWidget* parent) {
    auto* combo = new NoWheelComboBox(parent);
    combo->setObjectName(name);
    for (const auto& [key, value] : entries)
        combo->addItem(i18n::get(key), value);
    combo->setCurrentIndex(std::max(0, combo->findData(stored)));
    return combo;
}

// The object name does two jobs: the dialog's style sheet selects labels by it, and build() finds
// them by it to give them one width.
QLabel* editor_label(const QString& key, QWidget* parent) {
    auto* label = new QLabel(i18n::get(key), parent);
    label->setObjectName(u"collectionEditorLabel"_s);
    label->setTextFormat(Qt::PlainText);
    label->setMinimumHeight(30);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

// Shows a byte count in megabytes. A missing rule arrives as 0 and a negative one is raised to 0,
// which collect_rules() later treats as no limit. The spin box rounds to its own decimals and
// clamps to its range, so the value read back may differ from `bytes`; size_bytes() makes up for
// that.
QDoubleSpinBox* editor_size_spin(const QString& name, qint64 bytes, QWidget* parent) {
    auto* spin = new NoWheelDoubleSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(0, EDITOR_MAX_MB);
    spin->setSuffix(u" MB"_s);
    spin->setValue(double(std::max<qint64>(0, bytes)) / CollectionDialog::BYTES_PER_MB);
    return spin;
}

// The layout shared by the main and the advanced form, so that their rows look like one list.
QFormLayout* editor_form(QWidget* parent) {
    auto* form = new QFormLayout(parent);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return form;
}

// The largest size the dialog may take on the primary screen.
QSize editor_largest_size() {
    // Leaves 32 px of width and 48 px of height free, but never goes below 480 by 390. An
    // available area of 1920 by 1040 gives 1888 by 992, while one of 800 by 400 gives 768 by 390,
    // since 352 is under the floor. Without a primary screen a fixed size is used.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        return {std::max(480, area.width() - 32), std::max(390, area.height() - 48)};
    }
    return {600, 620};
}

}  // namespace

// An empty `collection` opens the form for a new one: build() then reads from an empty record and
// edited_id_ is not set from a record. The order matters, as set_advanced_shown() uses widgets
// that build() creates and stored_rules_, which build() fills. A collection that has rules opens
// with the advanced part unfolded, so its rules are in view.
CollectionDialog::CollectionDialog(Database& db, const std::optional<Record>& collection, QWidget* parent)
    : QDialog(parent), db_(db) {
    setObjectName(u"collectionDialog"_s);
    setProperty("geometryKey", u"CollectionDialog"_s);
    setWindowTitle(i18n::get(u"collections.editor_title"_s));
    items::apply_window_icon(this);
    const QSize largest = editor_largest_size();
    largest_height_ = largest.height();
    setMinimumSize(std::min(560, largest.width()), std::min(EDITOR_MIN_HEIGHT_HIDDEN, largest.height()));
    resize(std::min(600, largest.width()), std::min(EDITOR_HEIGHT_HIDDEN, largest.height()));
    setStyleSheet(u"QDialog#collectionDialog { background: "_s % BG % u"; color: "_s % TEXT % u"; }\n"_s %
                  styles::window_base_style() % u"QLabel#collectionEditorLabel { color: "_s % TEXT %
                  u"; font-size: 11px; "_s % styles::weight_rule(600) % u" }\n"_s %
                  u"QScrollArea#collectionEditorScroll, QWidget#collectionEditorForms { background: transparent; "
                  u"border: none; }\n"_s %
                  styles::line_edit_style() % styles::combo_style() % styles::spinbox_style() %
                  styles::checkbox_style() % styles::scrollbar_style());
    const Record stored = collection.value_or(Record());
    if (collection)
        edited_id_ = record::id(*collection);
    build(stored);
    set_advanced_shown(!stored_rules_.isEmpty());
    name_->setFocus();
}

// Creates every field with its stored value already in it. The rules are copied to stored_rules_
// first, because collect_rules() and size_bytes() compare against them at save time, long after
// the record passed in here is gone.
void CollectionDialog::build(const Record& collection) {
    stored_rules_ = collection.value(record::RULES).toMap();
    const QVariantMap& rules = stored_rules_;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);
    auto* heading = new QLabel(i18n::get(u"collections.editor_title"_s), this);
    heading->setStyleSheet(u"font-size: 17px; font-weight: 700; color: "_s % TEXT % u';');
    column->addWidget(heading);

    // Only the forms scroll. The heading, the error text and the buttons are added to the outer
    // column, so they stay in view when the advanced part is taller than the window.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"collectionEditorScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* forms = new QWidget(scroll);
    forms->setObjectName(u"collectionEditorForms"_s);
    auto* forms_column = new QVBoxLayout(forms);
    forms_column->setContentsMargins(0, 0, 4, 0);
    forms_column->setSpacing(10);

    auto* main = new QWidget(forms);
    QFormLayout* main_form = editor_form(main);
    name_ = new QLineEdit(collection.value(record::NAME).toString(), main);
    name_->setObjectName(u"collectionName"_s);
    main_form->addRow(editor_label(u"collections.name"_s, main), name_);

    color_ = new TagColorPicker(main, i18n::get(u"new_item.no_color"_s));
    color_->setObjectName(u"collectionColor"_s);
    const QString color = collection.value(record::COLOR).toString();
    if (!color.isEmpty()) {
        color_->select_color(color);
        // A colour the picker does not offer is kept until another one is picked.
        if (color_->currentIndex() == 0)
            stored_color_ = color;
    }
    // Read after select_color(), so it is the entry the stored colour led to. chosen_color()
    // compares with it to tell whether the selection has moved.
    initial_color_index_ = color_->currentIndex();
    main_form->addRow(editor_label(u"collections.color"_s, main), color_);

    scope_ = editor_combo(u"collectionScope"_s,
                          {{u"collections.scope_history"_s, u"history"_s},
                           {u"collections.scope_favorites"_s, u"favorites"_s},
                           {u"collections.scope_both"_s, u"both"_s}},
                          collection.value(record::SCOPE).toString(), main);
    main_form->addRow(editor_label(u"collections.scope"_s, main), scope_);
    match_ = editor_combo(u"collectionMatch"_s,
                          {{u"collections.match_all"_s, u"all"_s}, {u"collections.match_any"_s, u"any"_s}},
                          collection.value(record::MATCH_MODE).toString(), main);
    main_form->addRow(editor_label(u"collections.match"_s, main), match_);

    // An older collection keeps its query in the rules; it is saved where queries live now.
    QString query = collection.value(record::QUERY_TEXT).toString();
    // A query made of spaces alone counts as missing here, so the text from the rules is used in
    // its place.
    if (query.trimmed().isEmpty())
        query = rules.value(record::RULE_TEXT).toString();
    query_ = new QLineEdit(query, main);
    query_->setObjectName(u"collectionQuery"_s);
    query_->setPlaceholderText(i18n::get(u"collections.query_placeholder"_s));
    main_form->addRow(editor_label(u"collections.query"_s, main), query_);
    forms_column->addWidget(main);

    // The button gets no text here; set_advanced_shown() writes it together with the arrow, and
    // the constructor calls that once the form is built.
    toggle_ = new QPushButton(forms);
    toggle_->setObjectName(u"collectionAdvancedToggle"_s);
    toggle_->setCheckable(true);
    toggle_->setStyleSheet(styles::btn_ghost());
    toggle_->setCursor(Qt::PointingHandCursor);
    connect(toggle_, &QPushButton::toggled, this, &CollectionDialog::set_advanced_shown);
    forms_column->addWidget(toggle_, 0, Qt::AlignLeading);

    advanced_ = new QWidget(forms);
    advanced_->setObjectName(u"collectionAdvanced"_s);
    QFormLayout* form = editor_form(advanced_);
    form->setContentsMargins(0, 2, 0, 0);
    source_ = new QLineEdit(rules.value(record::SOURCE_APP).toString(), advanced_);
    source_->setObjectName(u"collectionSource"_s);
    form->addRow(editor_label(u"collections.source"_s, advanced_), source_);
    domain_ = new QLineEdit(rules.value(record::RULE_DOMAIN).toString(), advanced_);
    domain_->setObjectName(u"collectionDomain"_s);
    form->addRow(editor_label(u"collections.domain"_s, advanced_), domain_);
    type_ = editor_combo(u"collectionType"_s,
                         {{u"main.filters.all"_s, QString()},
                          {u"main.filters.text"_s, u"text"_s},
                          {u"main.filters.link"_s, u"link"_s},
                          {u"main.filters.image"_s, u"image"_s},
                          {u"main.filters.file"_s, u"filepath"_s}},
                         rules.value(record::CONTENT_TYPE).toString(), advanced_);
    // A stored type that the list lacks lands on index 0, whose value is empty. This index lets
    // collect_rules() tell that case from a user who chose the first entry on purpose.
    initial_type_index_ = type_->currentIndex();
    form->addRow(editor_label(u"collections.type"_s, advanced_), type_);
    date_ = editor_combo(u"collectionDate"_s,
                         {{u"main.date_filters.all_time"_s, QString()},
                          {u"main.date_filters.today"_s, u"today"_s},
                          {u"main.date_filters.yesterday"_s, u"yesterday"_s},
                          {u"main.date_filters.last_7"_s, u"7d"_s},
                          {u"main.date_filters.last_30"_s, u"30d"_s},
                          {u"main.date_filters.this_month"_s, u"month"_s}},
                         rules.value(record::RULE_DATE_PRESET).toString(), advanced_);
    form->addRow(editor_label(u"collections.date"_s, advanced_), date_);
    min_size_ = editor_size_spin(u"collectionMinSize"_s, rules.value(record::RULE_MIN_SIZE).toLongLong(), advanced_);
    // Taken back from the spin box rather than computed from the bytes, so it has the same
    // rounding and clamping. That makes the exact comparison of doubles in size_bytes() dependable
    // while the field is untouched. The maximum below is handled alike.
    initial_min_mb_ = min_size_->value();
    form->addRow(editor_label(u"collections.min_size"_s, advanced_), min_size_);
    max_size_ = editor_size_spin(u"collectionMaxSize"_s, rules.value(record::RULE_MAX_SIZE).toLongLong(), advanced_);
    initial_max_mb_ = max_size_->value();
    form->addRow(editor_label(u"collections.max_size"_s, advanced_), max_size_);
    // The rule has three states: no key means any, a stored true means yes and a stored false
    // means no. Calling toBool() alone would turn a missing key into "no".
    const QVariant snapshot = rules.value(record::RULE_HAS_SNAPSHOT);
    const QString snapshot_choice =
        snapshot.isValid() && !snapshot.isNull() ? (snapshot.toBool() ? SNAPSHOT_YES : SNAPSHOT_NO) : SNAPSHOT_ANY;
    snapshot_ = editor_combo(u"collectionSnapshot"_s,
                             {{u"collections.snapshot_any"_s, SNAPSHOT_ANY},
                              {u"collections.snapshot_yes"_s, SNAPSHOT_YES},
                              {u"collections.snapshot_no"_s, SNAPSHOT_NO}},
                             snapshot_choice, advanced_);
    form->addRow(editor_label(u"collections.snapshot"_s, advanced_), snapshot_);
    tags_button_ = new QPushButton(advanced_);
    tags_button_->setObjectName(u"collectionTags"_s);
    tags_button_->setStyleSheet(styles::btn_ghost());
    tags_button_->setCursor(Qt::PointingHandCursor);
    connect(tags_button_, &QPushButton::clicked, this, &CollectionDialog::choose_tags);
    form->addRow(editor_label(u"tags.title"_s, advanced_), tags_button_);
    QList<qint64> tag_ids;
    for (const QVariant& id : rules.value(record::TAG_IDS).toList())
        tag_ids.append(id.toLongLong());
    // Must come after tags_button_ is created, because set_tag_ids() writes the count on it.
    set_tag_ids(tag_ids);
    tag_mode_ = editor_combo(u"collectionTagMode"_s,
                             {{u"collections.tags_any"_s, u"any"_s},
                              {u"collections.tags_all"_s, u"all"_s},
                              {u"collections.tags_none"_s, u"none"_s}},
                             rules.value(record::RULE_TAG_MODE).toString(), advanced_);
    form->addRow(editor_label(u"collections.tag_mode"_s, advanced_), tag_mode_);
    pinned_ = new QCheckBox(i18n::get(u"main.filters.pinned"_s), advanced_);
    pinned_->setObjectName(u"collectionPinnedOnly"_s);
    pinned_->setChecked(rules.value(record::RULE_PINNED_ONLY).toBool());
    form->addRow(pinned_);
    forms_column->addWidget(advanced_);
    forms_column->addStretch(1);
    scroll->setWidget(forms);
    column->addWidget(scroll, 1);

    for (QWidget* field : std::initializer_list<QWidget*>{name_, color_, scope_, match_, query_, source_, domain_,
                                                          type_, date_, min_size_, max_size_, snapshot_,
                                                          tags_button_, tag_mode_})
        field->setMinimumHeight(30);
    // Both forms' fields start at one edge.
    const QList<QLabel*> labels = forms->findChildren<QLabel*>(u"collectionEditorLabel"_s);
    // Each form lays out its own label column, so the widest label of both sets the minimum for
    // all. If the widest needs 118 px and another 62, both get 118. This runs after both forms are
    // filled; a label added later would not be counted.
    int label_width = 0;
    for (const QLabel* label : labels)
        label_width = std::max(label_width, label->sizeHint().width());
    for (QLabel* label : labels)
        label->setMinimumWidth(label_width);

    // Plain text keeps markup characters in a failure message literal, and word wrap lets a long
    // message grow downwards instead of widening the dialog.
    error_ = new QLabel(this);
    error_->setObjectName(u"collectionError"_s);
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(u"color: "_s % EDITOR_ERROR_COLOR % u"; font-size: 11px;"_s);
    column->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(i18n::get(u"common.cancel"_s), this);
    cancel->setObjectName(u"collectionCancel"_s);
    cancel->setStyleSheet(styles::btn_ghost());
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    save_ = new QPushButton(i18n::get(u"common.save"_s), this);
    save_->setObjectName(u"collectionSave"_s);
    save_->setStyleSheet(styles::btn_primary());
    // Lets Enter in a text field save the collection.
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, &CollectionDialog::save);
    buttons->addWidget(save_);
    for (QPushButton* button : {cancel, save_}) {
        button->setMinimumHeight(32);
        button->setCursor(Qt::PointingHandCursor);
    }
    column->addLayout(buttons);
}

// Asks isHidden() rather than isVisible(), which would be false for as long as the dialog itself
// is not on screen, even with the advanced part unfolded.
bool CollectionDialog::advanced_shown() const {
    return !advanced_->isHidden();
}

// Folds or unfolds the advanced rules and fits the window to them. It is called by the constructor
// and by the toggle button's signal, so it sets the button's state as well as following it.
void CollectionDialog::set_advanced_shown(bool shown) {
    advanced_->setVisible(shown);
    {
        // Without the blocker, a call from the constructor that checks the button would emit
        // toggled() and run this method a second time from within itself.
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(shown);
    }
    toggle_->setText((shown ? u"▾  "_s : u"›  "_s) + i18n::get(u"collections.advanced_rules"_s));
    // The lower of two limits applies: the one kept from construction and the one for the dialog's
    // present screen area. With 600 px available, the limit is at most 552, so the unfolded
    // minimum is 552 instead of 560. The floor of 280 keeps the limit usable on a very low screen:
    // 300 px would otherwise leave 252.
    const int screen_limit = std::max(280, available_geometry_for(this).height() - 48);
    const int limit = std::min(largest_height_, screen_limit);
    // Qt enlarges a widget that is smaller than its new minimum, so unfolding can still make a
    // window grow when the resize below is skipped.
    setMinimumHeight(std::min(shown ? EDITOR_MIN_HEIGHT_SHOWN : EDITOR_MIN_HEIGHT_HIDDEN, limit));
    // Once the size memory has sized the dialog, the user's size stays.
    if (!window_geometry_initialized(this))
        resize(width(), std::min(shown ? EDITOR_HEIGHT_SHOWN : EDITOR_HEIGHT_HIDDEN, limit));
}

// Keeps the ids sorted, so the saved list does not depend on the order in which they were picked:
// 7, 2, 5 is stored as 2, 5, 7. Change the ids through this method, or the count on the button
// goes stale.
void CollectionDialog::set_tag_ids(const QList<qint64>& ids) {
    tag_ids_ = ids;
    std::sort(tag_ids_.begin(), tag_ids_.end());
    tags_button_->setText(i18n::get(u"tags.selected_count"_s, {{u"count"_s, tag_ids_.size()}}));
}

// The picker starts from the current ids. Cancelling it leaves both the ids and the button as they
// were.
void CollectionDialog::choose_tags() {
    const auto [ids, accepted] = TagPickerDialog::choose(db_, tag_ids_, this);
    if (accepted)
        set_tag_ids(ids);
}

// stored_color_ is set only when the picker had no entry for the collection's colour, and it wins
// while the selection is where build() left it. Otherwise the picker's own value counts, and an
// empty one becomes nullopt, so the draft holds either a real colour or none.
std::optional<QString> CollectionDialog::chosen_color() const {
    if (stored_color_ && color_->currentIndex() == initial_color_index_)
        return stored_color_;
    const QString color = color_->currentData().toString();
    return color.isEmpty() ? std::nullopt : std::optional(color);
}

// Converts a size field back to bytes without letting an untouched field drift. Megabytes shown
// with few decimals cannot hold every byte count, so opening and saving a collection would
// otherwise shift its limit slightly each time. `key` has to name the rule that belongs to `spin`,
// since the stored value is looked up by it.
qint64 CollectionDialog::size_bytes(const QDoubleSpinBox* spin, const QString& key) const {
    const double initial = spin == min_size_ ? initial_min_mb_ : initial_max_mb_;
    const qint64 stored = stored_rules_.value(key).toLongLong();
    if (stored > 0 && spin->value() == initial)
        return stored;
    // A changed value is rounded down to whole bytes: 1.5 in the field gives the floor of 1.5 *
    // BYTES_PER_MB. A field set to 0 gives 0, which collect_rules() leaves out.
    return qint64(std::floor(spin->value() * BYTES_PER_MB));
}

// Builds the rules from the fields alone, starting with an empty map. Rules that have no field
// here are not carried over, and that includes the old query text, which build() offers in the
// query field when the collection has no query of its own.
QVariantMap CollectionDialog::collect_rules() const {
    QString content_type = type_->currentData().toString();
    // Keeps a stored type that the list does not offer, as long as the selection has not moved. If
    // "text" was stored, the initial index is 1; choosing the first entry then gives index 0, the
    // test fails and the type rule is dropped as intended.
    if (type_->currentIndex() == initial_type_index_ && content_type.isEmpty())
        content_type = stored_rules_.value(record::CONTENT_TYPE).toString();
    QVariantList tag_ids;
    for (const qint64 id : tag_ids_)
        tag_ids.append(id);
    const QVariantMap collected = {{record::SOURCE_APP, source_->text().trimmed()},
                                   {record::RULE_DOMAIN, domain_->text().trimmed()},
                                   {record::CONTENT_TYPE, content_type},
                                   {record::RULE_DATE_PRESET, date_->currentData().toString()},
                                   {record::RULE_MIN_SIZE, size_bytes(min_size_, record::RULE_MIN_SIZE)},
                                   {record::RULE_MAX_SIZE, size_bytes(max_size_, record::RULE_MAX_SIZE)},
                                   {record::RULE_PINNED_ONLY, pinned_->isChecked()},
                                   {record::TAG_IDS, tag_ids},
                                   {record::RULE_TAG_MODE, tag_mode_->currentData().toString()}};
    QVariantMap rules;
    for (auto it = collected.cbegin(); it != collected.cend(); ++it) {
        const QVariant& value = it.value();
        // A rule at its neutral value is left out, so a missing key means no restriction. With
        // type "link", minimum size 0, pinned off and no tags, only the type is kept out of these
        // four. The test goes by the variant's type, so a new rule of another type, such as int,
        // would be stored even when it is zero.
        const bool empty = (value.typeId() == QMetaType::QString && value.toString().isEmpty()) ||
                           (value.typeId() == QMetaType::LongLong && value.toLongLong() == 0) ||
                           (value.typeId() == QMetaType::Bool && !value.toBool()) ||
                           (value.typeId() == QMetaType::QVariantList && value.toList().isEmpty());
        if (!empty)
            rules.insert(it.key(), value);
    }
    // Added apart from the loop, because false is a real choice here and the loop would have
    // thrown it away as empty.
    const QString snapshot = snapshot_->currentData().toString();
    if (snapshot != SNAPSHOT_ANY)
        rules.insert(record::RULE_HAS_SNAPSHOT, snapshot == SNAPSHOT_YES);
    return rules;
}

// Sends the draft to the database and closes the dialog only on success. The name and the query go
// out exactly as typed, without the trimming that the source and domain get in collect_rules().
void CollectionDialog::save() {
    // Removes the message of an earlier failed attempt, so it does not linger while this one runs
    // its course.
    error_->clear();
    CollectionDraft draft;
    draft.name = name_->text();
    draft.scope = scope_->currentData().toString();
    draft.match_mode = match_->currentData().toString();
    draft.rules = collect_rules();
    draft.query_text = query_->text();
    draft.color = chosen_color();
    draft.collection_id = edited_id_;
    try {
        // collection_id_ is assigned only if the call returns; an exception skips both this and
        // accept(). The handlers are tried in order, so the two with their own wording have to
        // stay ahead of the general one.
        collection_id_ = db_.save_collection(draft);
    } catch (const CollectionNameTakenError&) {
        error_->setText(i18n::get(u"collections.name_taken"_s));
        return;
    } catch (const RecordNotFound&) {
        error_->setText(i18n::get(u"collections.vanished"_s));
        return;
    } catch (const std::exception& e) {
        error_->setText(
            failure_text(e, u"errors.store_failed"_s, lcPanel, "Saving the collection"));
        return;
    }
    accept();
}

}  // namespace quarlo
