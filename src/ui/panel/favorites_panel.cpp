/*
 * Shows stored favorites as a searchable, sortable list filtered by category chips. refresh()
 * reads the categories, updates the chips and calls rebuild_list(), as do a chip click, a new sort
 * and a changed search. rebuild_list() queries on the worker pool, or directly when the pool takes
 * no task, and apply_favorite_query_result() replaces page_items_ and the rows on screen.
 * Scrolling or a jump to the end adds rows through append_favorites(). Answers count only while
 * is_current() still matches their category, sort, search text and generation.
 */
#include "ui/panel/favorites_panel.h"

#include "core/store/database.h"
#include "core/tasks/worker_pool.h"
#include "ui/items/item_texts.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/items/virtual_item_list.h"
#include "ui/kit/icons.h"
#include "ui/kit/no_wheel_combo_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/panel/chip_text.h"
#include "ui/panel/favorite_category_button.h"
#include "ui/panel/chip_strip.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_log.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/queued_delivery.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/panel/row_tags.h"
#include "ui/panel/search_clear_button.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <limits>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

// The heights nest: a chip of 26 plus the strip's margins of 4 above and 4 below needs 34, which
// fits the strip's 38, which fits the row's 44. Change one and check the others.
constexpr int FAVORITES_BAR_HEIGHT = 48;
constexpr int FAVORITES_CATEGORY_ROW_HEIGHT = 44;
constexpr int FAVORITES_STRIP_HEIGHT = 38;
constexpr int FAVORITES_CHIP_HEIGHT = 26;
constexpr int FAVORITES_TOOL_SIZE = 30;
// The list and the tag reads both use this kind; they have to agree, or rows would be given the
// tags of another kind of entity.
constexpr EntityKind FAVORITES_TAB_ENTITY = EntityKind::Favorite;

// The label keys of the sorts, index for index with FAVORITE_SORTS; "A-Z" reads the same
// everywhere.
const QStringList FAVORITE_SORT_LABELS = {u"favorites.sort.category"_s, u"favorites.sort.newest"_s,
                                          u"favorites.sort.oldest"_s,   u"favorites.sort.last_used"_s,
                                          u"favorites.sort.most_used"_s, QString()};

QString favorites_bar_style() {
    return u"QWidget#favoritesSearchBar, QWidget#favoritesCategoryRow { background: rgba(26, 29, 39, 153); }\n"
           u"QLineEdit#favoritesSearch { background: transparent; border: none; color: %1; font-size: 12px; "
           u"padding: 0; }"_s.arg(palette::TEXT);
}

QString favorite_chip_style(bool active) {
    if (active)
        return uR"(
QPushButton {
    background: %1; color: white; border: none; border-radius: 6px;
    font-size: 10px; font-weight: 700; padding: 0 10px;
}
QPushButton:hover { background: #7D75FF; }
)"_s.arg(palette::ACCENT);
    // Placeholders are matched by number, not by position: %6 stands in the middle of the rule but
    // takes the last argument, the font weight.
    return uR"(
QPushButton {
    background: transparent; color: %1; border: 1px solid %2; border-radius: 6px;
    font-size: 10px; %6 padding: 0 10px;
}
QPushButton:hover { background: %3; color: %4; border-color: %5; }
)"_s.arg(palette::TEXT_DIM, palette::BORDER, palette::BG_HOVER, palette::TEXT, palette::ACCENT_DIM,
         styles::weight_rule(600));
}

// The built-in categories that exist first, then the user's, each in the store's order.
QStringList favorite_display_order(const QStringList& stored) {
    // Two passes are avoided by sorting into two lists that each keep the incoming order. If only
    // General were built in, Work, General, Home would become General, Work, Home.
    QStringList built_in;
    QStringList own;
    for (const QString& category : stored)
        (items::DEFAULT_FAVORITE_CATEGORIES.contains(category) ? built_in : own).append(category);
    return built_in + own;
}

FavoriteFilter favorite_page_filter(const QString& text, int offset) {
    FavoriteFilter filter;
    // One row more than a page is requested, so the presence of that extra row tells whether more
    // follow without a separate count. Were PAGE_SIZE 50, 51 rows back would mean 50 to show and
    // more to come, while 50 or fewer would mean the end.
    filter.limit = FavoritesPanel::PAGE_SIZE + 1;
    filter.offset = offset;
    filter.query = text;
    // A row shows the start of a long text, or the text around the match.
    filter.text_limit = StoredItemBytes::LIST_TEXT_LIMIT;
    filter.text_around = text;
    return filter;
}

}  // namespace

// Only builds the widgets; no favorites are read until refresh() or a changed control asks for
// them. db may be null, in which case the methods that read the store return early. The window,
// settings, item services and workers are kept as references and must outlive the panel.
FavoritesPanel::FavoritesPanel(QuarloClipboardWindow& window, Database* db, ConfigManager& settings,
                               ItemServices& items, PanelWorkers& workers, QWidget* parent)
    : QWidget(parent), window_(window), db_(db), settings_(settings), items_(items), workers_(workers) {
    // A queued connection stores its arguments by meta type, so the context type is registered
    // before the connection below is made.
    qRegisterMetaType<FavoriteQueryContext>();
    setObjectName(u"favoritesPanel"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(favorites_bar_style());
    // The signal is emitted from a pool thread, while its handler changes widgets; the queued
    // connection moves the call to the panel's own thread.
    connect(this, &FavoritesPanel::favorite_query_ready, this, &FavoritesPanel::on_favorite_query_ready,
            Qt::QueuedConnection);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(make_search_bar());
    column->addWidget(make_category_row());

    auto* list_area = new QWidget(this);
    auto* list_column = new QVBoxLayout(list_area);
    list_column->setContentsMargins(8, 8, 8, 8);
    list_ = new VirtualItemList(items_, FAVORITES_TAB_ENTITY, list_area);
    list_->setObjectName(u"favoritesList"_s);
    list_->setStyleSheet(styles::item_list_style());
    list_column->addWidget(list_, 1);
    empty_lbl_ = new QLabel(i18n::get(u"main.no_favorites_hint"_s), list_area);
    empty_lbl_->setObjectName(u"favoritesEmptyLabel"_s);
    empty_lbl_->setAlignment(Qt::AlignCenter);
    empty_lbl_->setWordWrap(true);
    empty_lbl_->setStyleSheet(u"color: %1; padding: 40px; background: transparent;"_s.arg(palette::TEXT_DIM));
    // Hidden until show_rows() knows the result, so the hint does not claim an empty list while
    // the first query is still running.
    empty_lbl_->hide();
    list_column->addWidget(empty_lbl_, 1);
    column->addWidget(list_area, 1);

    connect(list_, &VirtualItemList::copy_requested, &window_, &QuarloClipboardWindow::virtual_copy);
    connect(list_, &VirtualItemList::context_requested, &window_, &QuarloClipboardWindow::virtual_context_menu);
    connect(list_, &VirtualItemList::details_requested, &window_, &QuarloClipboardWindow::show_item_details);
    connect(list_, &VirtualItemList::delete_requested, this, &FavoritesPanel::remove_favorite);
    // Paging hangs on the scroll position: each move of the bar checks whether the next page is
    // due.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &FavoritesPanel::maybe_load_more_favorites);
    connect(list_, &VirtualItemList::end_requested, this, &FavoritesPanel::load_remaining_favorites);
}

QWidget* FavoritesPanel::make_search_bar() {
    auto* bar = new QWidget(this);
    // favorites_bar_style() selects the bar by this object name, so a rename here alone would lose
    // its background.
    bar->setObjectName(u"favoritesSearchBar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(FAVORITES_BAR_HEIGHT);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);

    auto* icon = new QLabel(bar);
    icon->setPixmap(ui_icon(u"search"_s, palette::TEXT_DIM, palette::TEXT_DIM, palette::TEXT_DIM, 18).pixmap(18, 18));
    icon->setFixedSize(18, 18);
    row->addWidget(icon);

    search_ = new QLineEdit(bar);
    search_->setObjectName(u"favoritesSearch"_s);
    search_->setPlaceholderText(i18n::get(u"favorites.search_placeholder"_s));
    connect(search_, &QLineEdit::textChanged, this, &FavoritesPanel::on_search_changed);
    row->addWidget(search_, 1);

    clear_btn_ = make_search_clear_button(u"favoritesSearchClear"_s, bar);
    connect(clear_btn_, &QPushButton::clicked, this, &FavoritesPanel::clear_search);
    row->addWidget(clear_btn_);

    sort_combo_ = new NoWheelComboBox(bar);
    sort_combo_->setObjectName(u"favoritesSort"_s);
    for (qsizetype i = 0; i < qsizetype(FAVORITE_SORTS.size()); ++i) {
        const QString& label = FAVORITE_SORT_LABELS.at(i);
        // The item's data is the sort's own text, independent of the display language. It is what
        // gets saved as the setting and what sort_key() parses back.
        sort_combo_->addItem(label.isEmpty() ? u"A-Z"_s : i18n::get(label), favorite_sort_text(FAVORITE_SORTS.at(i)));
    }
    sort_combo_->setFixedHeight(26);
    sort_combo_->setMinimumWidth(112);
    sort_combo_->setStyleSheet(styles::combo_style(true, 112));
    const QString stored = setting_text(settings_, keys::FAVORITES_SORT, QString::fromLatin1(defaults::FAVORITES_SORT));
    // findData() gives -1 for a stored value that matches no sort; the first sort is then chosen
    // instead of leaving the box without a selection.
    sort_combo_->setCurrentIndex(std::max(0, sort_combo_->findData(stored)));
    // Connected only after the items and the stored choice are in place. Earlier, filling the box
    // would itself write the setting and start a query, at a time when list_ has not been created
    // yet.
    connect(sort_combo_, &QComboBox::currentIndexChanged, this, &FavoritesPanel::on_sort_changed);
    row->addWidget(sort_combo_);
    return bar;
}

QWidget* FavoritesPanel::make_category_row() {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"favoritesCategoryRow"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(FAVORITES_CATEGORY_ROW_HEIGHT);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(4);

    strip_ = new ChipStrip(bar);
    strip_->setObjectName(u"favoritesCategoryStrip"_s);
    strip_->chips()->setContentsMargins(8, 4, 8, 4);
    strip_->chips()->setSpacing(4);
    row->addWidget(strip_, 1);

    const auto tool = [bar](const QString& name, const QString& icon, const QString& tip) {
        auto* button = new QPushButton(bar);
        button->setObjectName(name);
        button->setFixedSize(FAVORITES_TOOL_SIZE, FAVORITES_TOOL_SIZE);
        button->setIcon(ui_icon(icon));
        button->setIconSize(QSize(17, 17));
        button->setStyleSheet(styles::btn_icon(FAVORITES_TOOL_SIZE));
        button->setToolTip(tip);
        // The button shows only an icon, so the tooltip text also serves as the name that
        // assistive tools read out.
        button->setAccessibleName(tip);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    stack_btn_ = tool(u"favoritesStack"_s, u"stack"_s, i18n::get(u"stack.from_favorites"_s));
    connect(stack_btn_, &QPushButton::clicked, this, &FavoritesPanel::show_favorite_stack_menu);
    row->addWidget(stack_btn_);
    manage_btn_ = tool(u"favoritesManage"_s, u"sliders"_s, i18n::get(u"favorites.manage"_s));
    // Stays disabled until refresh() has found at least one category.
    manage_btn_->setEnabled(false);
    connect(manage_btn_, &QPushButton::clicked, this, &FavoritesPanel::manage_categories);
    row->addWidget(manage_btn_);
    return bar;
}

// Only records the flag. While it is false, update_count_label() leaves the window's header alone
// and scrolling loads no further pages; turning it on does not refresh anything by itself.
void FavoritesPanel::set_active(bool active) {
    active_ = active;
}

FavoriteSort FavoritesPanel::sort_key() const {
    // An empty or unknown value in the box falls back to sorting by category.
    return favorite_sort_from_text(sort_combo_->currentData().toString()).value_or(FavoriteSort::Category);
}

QString FavoritesPanel::search_text() const {
    return search_->text();
}

// ---- Chips ----

void FavoritesPanel::refresh() {
    if (!db_)
        return;
    QStringList categories;
    try {
        categories = db_->get_favorite_categories();
    } catch (const std::exception& e) {
        report("Reading the favorite categories", e);
        return;
    }
    // The filtered category may have been renamed or deleted since the last refresh. Falling back
    // to no filter keeps the list from staying on a category that has no chip.
    if (active_category_ && !categories.contains(*active_category_))
        active_category_.reset();
    QMap<QString, qint64> counts;
    try {
        for (const auto& [category, count] : db_->favorite_category_counts())
            counts.insert(category, count);
    } catch (const std::exception& e) {
        // The chips still show, with counts of 0.
        qCWarning(lcPanel, "Favorite category counts failed: %s", e.what());
    }
    const QStringList ordered = favorite_display_order(categories);
    // Holds what the chips display: names, order and counts. A count going from 3 to 4 makes it
    // differ and the chips are drawn anew; if it is the same, restyling is enough, which still
    // covers an active category that was just reset.
    QList<std::pair<QString, qint64>> signature;
    for (const QString& category : ordered)
        signature.append({category, counts.value(category)});
    if (signature != category_signature_) {
        draw_chips(ordered, counts);
        category_signature_ = signature;
    } else {
        style_chips();
    }
    manage_btn_->setEnabled(!categories.isEmpty());
    strip_->fit(FAVORITES_STRIP_HEIGHT);
    rebuild_list();
}

void FavoritesPanel::draw_chips(const QStringList& ordered, const QMap<QString, qint64>& counts) {
    strip_->clear_chips();
    // Emptied along with the strip, so that style_chips() and category_button() do not reach chips
    // from the previous drawing.
    category_buttons_.clear();
    all_button_ = make_cat_button(i18n::get(u"favorites.all"_s), !active_category_, std::nullopt);
    strip_->chips()->addWidget(all_button_);
    for (const QString& category : ordered) {
        const QString label = items::category_label(category) + u" ("_s + QString::number(counts.value(category)) + u')';
        QPushButton* chip = make_cat_button(label, active_category_ == category, category);
        category_buttons_.insert(category, chip);
        strip_->chips()->addWidget(chip);
    }
    strip_->chips()->addStretch(1);
}

QPushButton* FavoritesPanel::make_cat_button(const QString& label, bool active,
                                             const std::optional<QString>& category) {
    QPushButton* button = nullptr;
    // Only a chip with a category takes drops. The chip for all favorites is a plain button, since
    // there is no category to file a dropped favorite under.
    if (category) {
        button = new FavoriteCategoryButton(
            chip_button_text(label), *category,
            [this](qint64 id, const QString& target) { move_favorite_to_category(id, target); }, strip_->widget());
        button->setObjectName(u"favoritesChip"_s);
    } else {
        button = new QPushButton(chip_button_text(label), strip_->widget());
        button->setObjectName(u"favoritesChipAll"_s);
    }
    button->setFixedHeight(FAVORITES_CHIP_HEIGHT);
    button->setCursor(Qt::PointingHandCursor);
    // Focus comes by the Tab key but not by a click, so picking a category with the mouse leaves
    // the cursor in the search field.
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(favorite_chip_style(active));
    // The category is captured by copy, because the parameter is a reference that is gone by the
    // time the chip is clicked.
    connect(button, &QPushButton::clicked, this, [this, category] { filter(category); });
    return button;
}

void FavoritesPanel::style_chips() {
    if (all_button_)
        all_button_->setStyleSheet(favorite_chip_style(!active_category_));
    for (auto it = category_buttons_.cbegin(); it != category_buttons_.cend(); ++it)
        it.value()->setStyleSheet(favorite_chip_style(active_category_ == it.key()));
}

void FavoritesPanel::filter(const std::optional<QString>& category) {
    // Set first, because both the chip styles and the new query context are derived from it.
    active_category_ = category;
    style_chips();
    rebuild_list();
}

QList<QPushButton*> FavoritesPanel::category_buttons() const {
    QList<QPushButton*> buttons;
    for (int i = 0; i < strip_->chips()->count(); ++i) {
        // The layout also holds the trailing stretch, which has no widget; the cast gives null for
        // it and it is skipped. The result follows the order on screen, with the chip for all
        // favorites first.
        if (auto* button = qobject_cast<QPushButton*>(strip_->chips()->itemAt(i)->widget()))
            buttons.append(button);
    }
    return buttons;
}

QPushButton* FavoritesPanel::category_button(const std::optional<QString>& category) const {
    // A category without a chip yields a null pointer, so callers have to check the result.
    return category ? category_buttons_.value(*category) : all_button_;
}

void FavoritesPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The strip is fitted again because a resize changes the width its chips have to share.
    strip_->fit(FAVORITES_STRIP_HEIGHT);
}

// ---- The list ----

bool FavoritesPanel::is_current(const FavoriteQueryContext& context) const {
    // Builds the context a query started now would carry and compares it whole. The search text is
    // trimmed exactly as in rebuild_list(); trimming in one place only would make each answer to a
    // padded search look outdated.
    return context == FavoriteQueryContext{active_category_, std::nullopt, sort_key(), search_->text().trimmed(),
                                           generation_};
}

void FavoritesPanel::rebuild_list() {
    if (!db_)
        return;
    // Outdates each answer still on its way. If typing starts queries 7 and 8 and the answer to 7
    // comes last, it no longer matches and cannot overwrite the rows of 8.
    ++generation_;
    const FavoriteQueryContext context{active_category_, std::nullopt, sort_key(), search_->text().trimmed(),
                                       generation_};
    // The rows on screen stay until the answer comes.
    page_context_.reset();
    // With the page context and these rows gone, scrolling the old rows cannot append a page to
    // them while the new query runs.
    page_items_.clear();
    has_more_ = false;
    loading_more_ = false;

    // The task works on copies of the pointer and the context, so it does not read panel members
    // that the user may be changing meanwhile.
    Database* db = db_;
    const auto query = [db, context] {
        const QList<Record> rows = db->get_favorites(context.category, context.sort, favorite_page_filter(context.text, 0));
        return attach_entity_tags(*db, FAVORITES_TAB_ENTITY, rows);
    };
    // The pool is joined before this panel goes, so the signal always has its sender.
    WorkerPool* pool = workers_.tasks();
    // When there is no pool, or it refuses the task, control falls through to the same query run
    // directly below, which blocks the caller until it is done.
    if (pool && pool->submit([this, query, context] {
            QList<Record> rows;
            QString error;
            try {
                rows = query();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
                // An empty error string means success to on_favorite_query_ready(), so an
                // exception without a message gets a text; otherwise the failure would be shown as
                // an empty list.
                if (error.isEmpty())
                    error = u"unknown error"_s;
            }
            Q_EMIT favorite_query_ready(context.generation, rows, error, context);
        }))
        return;
    try {
        apply_favorite_query_result(query(), context);
    } catch (const std::exception& e) {
        qCWarning(lcPanel, "Favorite query failed: %s", e.what());
    }
}

void FavoritesPanel::on_favorite_query_ready(int generation, const QList<Record>& rows, const QString& error,
                                             const FavoriteQueryContext& context) {
    // Outdated answers are dropped before the error is looked at, so a failed query that nobody
    // waits for any more is not logged.
    if (generation != generation_ || context.generation != generation_ || !is_current(context))
        return;
    if (!error.isEmpty()) {
        qCWarning(lcPanel, "Background favorite query failed: %s", qUtf8Printable(error));
        return;
    }
    apply_favorite_query_result(rows, context);
}

void FavoritesPanel::apply_favorite_query_result(const QList<Record>& rows, const FavoriteQueryContext& context) {
    // The direct path in rebuild_list() comes here without passing on_favorite_query_ready(), so
    // the check is made here as well.
    if (!is_current(context))
        return;
    // Another category, sort or search opens at the top; the same one again keeps the place.
    FavoriteQueryContext asked = context;
    // rebuild_list() raises the generation each time, so comparing it would make a plain refresh
    // look like a new question and jump to the top. With it zeroed, generations 7 and 8 of the
    // same category, sort and search compare equal.
    asked.generation = 0;
    const bool fresh = shown_context_ != asked;
    shown_context_ = asked;
    // Unlike shown_context_, this one keeps the generation, which ties later pages to exactly this
    // result.
    page_context_ = context;
    page_items_ = rows.mid(0, PAGE_SIZE);
    has_more_ = rows.size() > PAGE_SIZE;
    show_rows();
    if (fresh)
        list_->show_first_row();
    Q_EMIT rows_shown();
}

void FavoritesPanel::show_rows() {
    list_->set_items(page_items_);
    list_->set_more_rows(false, has_more_);
    const bool any = !page_items_.isEmpty();
    // Exactly one of the list and the label is visible, so whichever it is gets the whole area.
    list_->setVisible(any);
    empty_lbl_->setVisible(!any);
    empty_lbl_->setText(i18n::get(search_->text().trimmed().isEmpty() ? u"main.no_favorites_hint"_s
                                                                       : u"favorites.no_results"_s));
    update_count_label();
}

void FavoritesPanel::update_count_label() {
    // The header belongs to the window, so a panel that is not active must not overwrite its text.
    // The number is that of the rows loaded so far and grows as pages are added.
    if (!active_)
        return;
    window_.header()->set_count_text(
        page_items_.isEmpty() ? QString() : i18n::get(u"favorites.count"_s, {{u"count"_s, page_items_.size()}}));
}

void FavoritesPanel::maybe_load_more_favorites(int value) {
    const QScrollBar* bar = list_->verticalScrollBar();
    // Loading starts shortly before the end of the scroll range: with a maximum of 2000 and a
    // margin of, say, 300, from a value of 1700 on. A maximum of 0 means there is nothing to
    // scroll.
    if (!db_ || !active_ || !has_more_ || loading_more_ || !page_context_ || !is_current(*page_context_) ||
        bar->maximum() <= 0 || value < bar->maximum() - LOAD_MORE_MARGIN_PX)
        return;
    loading_more_ = true;
    const FavoriteQueryContext context = *page_context_;
    QList<Record> rows;
    try {
        // The offset counts only the rows kept. The extra row of the previous read was cut off, so
        // it comes back as the first row of this page and none is skipped.
        rows = db_->get_favorites(context.category, context.sort,
                                  favorite_page_filter(context.text, int(page_items_.size())));
        rows = attach_entity_tags(*db_, FAVORITES_TAB_ENTITY, rows);
    } catch (const std::exception& e) {
        qCWarning(lcPanel, "Next favorites page failed: %s", e.what());
        // page_items_ and has_more_ are unchanged after a failure, so the next scroll near the end
        // tries the same page again.
        loading_more_ = false;
        return;
    }
    loading_more_ = false;
    append_favorites(rows, context, PAGE_SIZE);
}

bool FavoritesPanel::append_favorites(const QList<Record>& rows, const FavoriteQueryContext& context, int page) {
    // Returns false and changes nothing when the rows belong to an earlier result, which keeps two
    // different queries from being mixed in one list.
    if (page_context_ != context || !is_current(context))
        return false;
    page_items_.append(rows.mid(0, page));
    // The page size decides what counts as extra: a scrolled page passes PAGE_SIZE, whereas the
    // read of the whole rest passes its own row count, so nothing is left over and has_more_
    // becomes false.
    has_more_ = rows.size() > page;
    list_->set_items(page_items_);
    list_->set_more_rows(false, has_more_);
    update_count_label();
    return true;
}

void FavoritesPanel::load_remaining_favorites() {
    WorkerPool* pool = db_ ? workers_.tasks() : nullptr;
    if (!pool || !has_more_ || loading_rest_ || !page_context_ || !is_current(*page_context_)) {
        // With everything loaded, the jump to the end can happen at once. In the other cases, such
        // as a read already under way, the request is simply dropped.
        if (!has_more_)
            list_->show_last_row();
        return;
    }
    loading_rest_ = true;
    const FavoriteQueryContext context = *page_context_;
    const int offset = int(page_items_.size());
    Database* db = db_;
    const bool submitted = pool->submit([this, db, context, offset] {
        // Stays without a value if the read throws, which sets a failure apart from a successful
        // read that found no rows.
        std::optional<QList<Record>> rows;
        try {
            FavoriteFilter filter = favorite_page_filter(context.text, offset);
            // Lifts the page limit so that one read brings all rows after the offset.
            filter.limit = std::numeric_limits<int>::max();
            rows = attach_entity_tags(*db, FAVORITES_TAB_ENTITY,
                                      db->get_favorites(context.category, context.sort, filter));
        } catch (const std::exception& e) {
            qCWarning(lcPanel, "Remaining favorites failed: %s", e.what());
        }
        deliver_queued(this, [this, context, offset, rows = std::move(rows)] {
            // Lowered before the result is examined, so a failed or outdated read does not block
            // the next request.
            loading_rest_ = false;
            // Pages read by scrolling meanwhile make the offset stale.
            if (rows && int(page_items_.size()) == offset && append_favorites(*rows, context, int(rows->size())))
                list_->show_last_row();
        });
    });
    // A refused task never reaches the delivery that lowers the flag; left up, it would turn away
    // each later request.
    if (!submitted)
        loading_rest_ = false;
}

void FavoritesPanel::refresh_loaded_tags(const std::optional<QList<qint64>>& ids) {
    if (!db_)
        return;
    const QList<qint64> wanted = ids_to_refresh(page_items_, ids);
    if (wanted.isEmpty())
        return;
    QMap<qint64, QVariantList> tags;
    try {
        tags = read_row_tags(*db_, FAVORITES_TAB_ENTITY, wanted);
    } catch (const std::exception& e) {
        report("Reading the tags of the shown favorites", e);
        return;
    }
    // The stored rows are updated as well as the list, because the next page hands page_items_ to
    // the list again and would otherwise bring the old tags back.
    for (Record& row : page_items_) {
        const std::optional<qint64> id = record::id(row);
        if (id && tags.contains(*id))
            row.insert(record::ROW_TAGS, tags.value(*id));
    }
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        list_->update_item(it.key(), {{record::ROW_TAGS, it.value()}});
}

// ---- Search bar ----

void FavoritesPanel::on_search_changed(const QString& text) {
    // Tests the trimmed text, as the query does: spaces alone search for nothing, so they offer
    // nothing to clear.
    clear_btn_->setVisible(!text.trimmed().isEmpty());
    rebuild_list();
}

void FavoritesPanel::clear_search() {
    // Emptying the field queries through its change handler; an empty field asks once more.
    const bool had_text = !search_->text().isEmpty();
    search_->clear();
    clear_btn_->hide();
    if (!had_text)
        rebuild_list();
}

void FavoritesPanel::on_sort_changed() {
    // Saves the text form that make_search_bar() looks up again when the panel is next built.
    settings_.set(keys::FAVORITES_SORT, favorite_sort_text(sort_key()));
    rebuild_list();
}

void FavoritesPanel::report(const char* action, const std::exception& error) {
    // Failed reads of the categories and of row tags go to the window; failed counts, list queries
    // and further pages are only logged.
    window_.report_store_error(action, error);
}

}  // namespace quarlo
