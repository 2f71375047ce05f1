/*
 * Builds the search field, type chips, date box and group button, and turns edits into query
 * requests. Typing or choosing a filter emits `filters_edited` at once and restarts a single-shot
 * timer; when it runs out, `request_query` sends out the field's text. The request carries the
 * text alone, so the filters are read from the bar separately, as the query scheduler does in
 * `context_for`. Grouping takes its own path: it is stored in the settings and announced by
 * `grouping_changed`, with no timer.
 */
#include "ui/panel/history_search_bar.h"

#include "ui/kit/icons.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/panel/horizontal_wheel_scroll_area.h"
#include "ui/panel/search_clear_button.h"
#include "utils/bidi_text.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

// The strip's 30 pixels are the 24 of a chip plus the 3 pixel margins above and below it in
// `make_filter_strip`; change them together.
constexpr int HISTORY_STRIP_HEIGHT = 30;
constexpr int HISTORY_CHIP_HEIGHT = 24;

// The label keys of the chips and presets, index for index.
const QStringList TYPE_FILTER_LABELS = {u"main.filters.all"_s,  u"main.filters.text"_s,
                                        u"main.filters.link"_s, u"main.filters.image"_s,
                                        u"main.filters.file"_s, u"main.filters.pinned"_s};
const QStringList DATE_FILTER_LABELS = {
    u"main.date_filters.all_time"_s, u"main.date_filters.today"_s,
    u"main.date_filters.yesterday"_s, u"main.date_filters.last_7"_s,
    u"main.date_filters.last_30"_s,  u"main.date_filters.this_month"_s};

QString history_search_field_style() {
    return uR"(
QLineEdit { background: transparent; border: none; color: %1; font-size: 12px; padding: 0; }
)"_s.arg(palette::TEXT);
}

// The fixed 22 pixels of content and a 1 pixel border on both sides add up to
// `HISTORY_CHIP_HEIGHT`, 24. The radius of 12 is half of that, which gives the chips round ends.
QString history_chip_style() {
    return uR"(
QPushButton {
    background: transparent; color: %1; border: 1px solid %2; border-radius: 12px;
    padding: 0 10px; font-size: 11px; min-height: 22px; max-height: 22px;
}
QPushButton:hover { background: %3; color: %4; }
QPushButton:checked { background: %5; color: white; border-color: %5; }
QPushButton:focus { border-color: %5; color: %4; }
QPushButton:checked:focus { border-color: white; color: white; }
)"_s.arg(palette::TEXT_DIM, palette::BORDER, palette::BG_HOVER, palette::TEXT, palette::ACCENT);
}

// Neither sheet has a `:checked` rule, so the look follows `active` alone and the sheet must be
// set again whenever grouping changes.
QString history_group_button_style(bool active) {
    if (active)
        return uR"(
QPushButton {
    background: %1; color: white; font-weight: 700; border: none; border-radius: 6px;
    font-size: 10px; padding: 0 8px;
}
QPushButton:hover { background: #7D75FF; }
)"_s.arg(palette::ACCENT);
    return uR"(
QPushButton {
    background: transparent; color: %1; border: 1px solid %2; border-radius: 6px;
    font-size: 10px; padding: 0 8px;
}
QPushButton:hover { background: %3; color: %4; border-color: %5; }
)"_s.arg(palette::TEXT_DIM, palette::BORDER, palette::BG_HOVER, palette::TEXT, palette::ACCENT_DIM);
}

QString stored_history_group_mode(const ConfigManager& settings) {
    return setting_text(settings, keys::HISTORY_GROUP_MODE,
                        QString::fromLatin1(defaults::HISTORY_GROUP_MODE));
}

}  // namespace

// The position links a key to its label and to its chip's id: index 4 shows `main.filters.file`
// but filters by "filepath". A new key needs a label at the same index, since `make_filter_strip`
// reads both lists with one counter.
const QStringList HistorySearchBar::TYPE_FILTERS = {u"all"_s,   u"text"_s,     u"link"_s,
                                                    u"image"_s, u"filepath"_s, u"pinned"_s};
// The index of the date box picks from this list: entry 3, labelled `main.date_filters.last_7`,
// gives "7d".
const QStringList HistorySearchBar::DATE_FILTERS = {u"all"_s, u"today"_s, u"yesterday"_s,
                                                    u"7d"_s,  u"30d"_s,   u"month"_s};

HistorySearchBar::HistorySearchBar(ConfigManager& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setObjectName(u"historySearchBar"_s);
    setFixedHeight(HEIGHT);
    group_mode_ = stored_history_group_mode(settings_);

    // Each `start()` begins the interval anew, so a burst of keystrokes leads to one request after
    // the last of them. Filters have a timer of their own with its own delay.
    typing_timer_.setSingleShot(true);
    typing_timer_.setInterval(TYPING_DELAY_MS);
    connect(&typing_timer_, &QTimer::timeout, this, &HistorySearchBar::request_query);
    filter_timer_.setSingleShot(true);
    filter_timer_.setInterval(FILTER_DELAY_MS);
    connect(&filter_timer_, &QTimer::timeout, this, &HistorySearchBar::request_query);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(12, 6, 12, 4);
    rows->setSpacing(4);
    rows->addWidget(make_first_row());
    rows->addWidget(make_filter_strip());
    // These need the chips and the group button, so they can run only after both rows are built.
    refresh_filter_buttons();
    refresh_group_button();
}

QWidget* HistorySearchBar::make_first_row() {
    auto* row_widget = new QWidget(this);
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto* icon = new QLabel(row_widget);
    icon->setPixmap(ui_icon(u"search"_s, palette::TEXT_DIM, palette::TEXT_DIM,
                            palette::TEXT_DIM, 18)
                        .pixmap(18, 18));
    icon->setFixedSize(18, 18);
    row->addWidget(icon);

    search_ = new QLineEdit(row_widget);
    search_->setObjectName(u"historySearch"_s);
    search_->setPlaceholderText(ltr_keywords(i18n::get(u"main.search_placeholder"_s)));
    search_->setStyleSheet(history_search_field_style());
    // The field's built-in clear button stays off because `clear_btn_` beside it does that job.
    search_->setClearButtonEnabled(false);
    connect(search_, &QLineEdit::textChanged, this, &HistorySearchBar::on_search_changed);
    row->addWidget(search_, 1);

    clear_btn_ = make_search_clear_button(u"historySearchClear"_s, row_widget);
    connect(clear_btn_, &QPushButton::clicked, this, &HistorySearchBar::clear_search);
    row->addWidget(clear_btn_);

    save_search_btn_ = new QPushButton(row_widget);
    save_search_btn_->setObjectName(u"historySaveSearch"_s);
    save_search_btn_->setIcon(ui_icon(u"bookmark_add"_s));
    save_search_btn_->setIconSize(QSize(16, 16));
    save_search_btn_->setFixedSize(24, 24);
    save_search_btn_->setToolTip(i18n::get(u"collections.new"_s));
    save_search_btn_->setAccessibleName(i18n::get(u"collections.new"_s));
    save_search_btn_->setStyleSheet(styles::btn_icon(24));
    save_search_btn_->setCursor(Qt::PointingHandCursor);
    // Hidden at first because the field starts empty; `on_search_changed` shows it once there is
    // text to save.
    save_search_btn_->hide();
    connect(save_search_btn_, &QPushButton::clicked, this, &HistorySearchBar::save_search_requested);
    row->addWidget(save_search_btn_);

    group_btn_ = new QPushButton(i18n::literal(u"Group"_s), row_widget);
    group_btn_->setObjectName(u"historyGroup"_s);
    group_btn_->setToolTip(i18n::literal(u"Group by source application"_s));
    group_btn_->setCheckable(true);
    group_btn_->setFixedHeight(26);
    group_btn_->setIconSize(QSize(14, 14));
    group_btn_->setCursor(Qt::PointingHandCursor);
    group_btn_->setFocusPolicy(Qt::TabFocus);
    // `clicked` comes from the user only, not from `setChecked`. `refresh_group_button` can
    // therefore set the button without writing the mode back to the settings.
    connect(group_btn_, &QPushButton::clicked, this, &HistorySearchBar::on_group_clicked);
    row->addWidget(group_btn_);
    return row_widget;
}

QWidget* HistorySearchBar::make_filter_strip() {
    auto* strip = new HorizontalWheelScrollArea(this);
    strip->setObjectName(u"historyFilterStrip"_s);
    strip->setFixedHeight(HISTORY_STRIP_HEIGHT);
    auto* content = new QWidget(strip);
    content->setObjectName(u"historyFilterChips"_s);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(6);

    chips_ = new QButtonGroup(this);
    chips_->setExclusive(true);
    for (qsizetype i = 0; i < TYPE_FILTERS.size(); ++i) {
        auto* chip = new QPushButton(i18n::get(TYPE_FILTER_LABELS.at(i)), content);
        const QString key = TYPE_FILTERS.at(i);
        chip->setObjectName(u"historyChip_"_s + key);
        chip->setCheckable(true);
        chip->setFixedHeight(HISTORY_CHIP_HEIGHT);
        chip->setFocusPolicy(Qt::TabFocus);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(history_chip_style());
        // The id is the index in `TYPE_FILTERS`, by which `refresh_filter_buttons` finds the chip
        // again.
        chips_->addButton(chip, int(i));
        connect(chip, &QPushButton::clicked, this, [this, key] { set_type_filter(key); });
        row->addWidget(chip);
    }

    date_combo_ = new NoWheelComboBox(content);
    date_combo_->setObjectName(u"historyDateFilter"_s);
    for (const QString& label : DATE_FILTER_LABELS)
        date_combo_->addItem(i18n::get(label));
    date_combo_->setFixedHeight(HISTORY_CHIP_HEIGHT);
    date_combo_->setMinimumWidth(92);
    date_combo_->setStyleSheet(styles::combo_style(true));
    // Connected after the labels are added: the first `addItem` moves the index from -1 to 0,
    // which would otherwise count as an edit and start a query.
    connect(date_combo_, &QComboBox::currentIndexChanged, this,
            &HistorySearchBar::on_date_filter_changed);
    row->addWidget(date_combo_);
    content->adjustSize();
    strip->setWidget(content);
    // Must follow `setWidget`, because a QScrollArea turns on the background fill of the widget it
    // is given.
    content->setAutoFillBackground(false);
    content->setAttribute(Qt::WA_TranslucentBackground);
    return strip;
}

QString HistorySearchBar::search_text() const {
    return search_->text();
}

// Text of blanks only hides both buttons but still counts as an edit, and the request later
// carries the text untrimmed.
void HistorySearchBar::on_search_changed(const QString& text) {
    const bool has_text = !text.trimmed().isEmpty();
    clear_btn_->setVisible(has_text);
    save_search_btn_->setVisible(has_text);
    Q_EMIT filters_edited();
    typing_timer_.start();
}

// Clearing a filled field fires `textChanged`, so `on_search_changed` announces the edit and
// starts the timer; nothing more is needed here.
void HistorySearchBar::clear_search() {
    search_->clear();
    clear_btn_->hide();
}

// A key that is already set or not in the list starts no query; the chips are only brought back in
// line with `type_filter_`. Otherwise the new key is stored before the first signal, so a slot
// that reads the filter sees the new value.
void HistorySearchBar::set_type_filter(const QString& key) {
    if (key == type_filter_ || !TYPE_FILTERS.contains(key)) {
        refresh_filter_buttons();
        return;
    }
    type_filter_ = key;
    Q_EMIT filters_edited();
    refresh_filter_buttons();
    Q_EMIT type_filter_chosen(key);
    filter_timer_.start();
}

// Checking one chip unchecks the others, as the group is exclusive. A key without a chip gives
// index -1, for which the group has no button.
void HistorySearchBar::refresh_filter_buttons() {
    if (QAbstractButton* chip = chips_->button(int(TYPE_FILTERS.indexOf(type_filter_))))
        chip->setChecked(true);
}

// A combo box without a current entry reports -1, which falls back to "all".
void HistorySearchBar::on_date_filter_changed(int index) {
    date_filter_ = index >= 0 && index < DATE_FILTERS.size() ? DATE_FILTERS.at(index) : u"all"_s;
    Q_EMIT filters_edited();
    filter_timer_.start();
}

// Clearing a filled field already emits `filters_edited` while the type and date still hold their
// old values; the emit at the end comes when all three are reset. The type is set directly, so
// `type_filter_chosen` stays silent.
void HistorySearchBar::clear_all_filters() {
    search_->clear();
    type_filter_ = u"all"_s;
    date_filter_ = u"all"_s;
    date_combo_->setCurrentIndex(0);
    refresh_filter_buttons();
    Q_EMIT filters_edited();
}

void HistorySearchBar::on_group_clicked() {
    const bool on = group_btn_->isChecked();
    if (on == grouping_on())
        return;
    // The mode is stored and the button redrawn before `grouping_changed`, so a slot that asks the
    // bar or the settings finds the new mode.
    group_mode_ = on ? u"source"_s : u"none"_s;
    settings_.set(keys::HISTORY_GROUP_MODE, group_mode_);
    refresh_group_button();
    Q_EMIT grouping_changed();
}

// Takes up a mode changed in the settings without emitting `grouping_changed`; drawing the list
// again is left to the caller.
void HistorySearchBar::reload_group_mode() {
    group_mode_ = stored_history_group_mode(settings_);
    refresh_group_button();
}

void HistorySearchBar::refresh_group_button() {
    const bool active = grouping_on();
    group_btn_->setChecked(active);
    group_btn_->setStyleSheet(history_group_button_style(active));
    const QString color = active ? u"#FFFFFF"_s : QString(palette::TEXT_DIM);
    // The icon is made anew on each change because its colours are passed in when it is created
    // and do not follow the style sheet.
    group_btn_->setIcon(ui_icon(u"group"_s, color, active ? color : QString(palette::TEXT), color, 14));
}

// Both timers end here, and the text is read only now, so it is the latest. A keystroke and a chip
// chosen shortly after can yield two requests; in the scheduler the second makes the first stale.
void HistorySearchBar::request_query() {
    Q_EMIT query_requested(search_->text());
}

}  // namespace quarlo
