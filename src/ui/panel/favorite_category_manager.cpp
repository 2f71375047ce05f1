/*
 * Builds a dialog that lists the favorite categories with their counts and lets the user rename or
 * delete their own. draw_rows() fills rows_ from the store, and each row's buttons call
 * rename_category() or delete_category() with that row's name. Both ask the user first, write to
 * the store, emit their signal and then draw the rows again, so the list reflects what was stored.
 * If the store throws, the error is shown instead and neither the signal nor the redraw happens.
 */
#include "ui/panel/favorite_category_manager.h"

#include "core/store/database.h"
#include "ui/items/item_texts.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/panel/panel_log.h"
#include "utils/paths.h"
#include "utils/failure_text.h"
#include "utils/translator.h"

#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int CATEGORY_ROW_HEIGHT = 42;
// A button of 26 in a row of 42 leaves 16 pixels of height to spare; the row layout has no
// vertical margins of its own, so keep this value below the row height.
constexpr int CATEGORY_ROW_BUTTON_HEIGHT = 26;

// The selectors match the object names set on the dialog and on each row frame, so a name changed
// in one place must change in the other. The scrollbar style is joined on after arg(), which keeps
// any percent sign in it from being taken for a placeholder.
QString category_manager_style() {
    return u"QDialog#favoriteCategoryManager { background: #1A1D27; }\n"
           u"QLabel { background: transparent; color: %1; }\n"
           // The rows share the dialog's colour: a border sets them apart.
           u"QFrame#favoriteCategoryRow { background: %2; border: 1px solid %3; border-radius: 8px; }\n"_s.arg(
               palette::TEXT, palette::BG_CARD, palette::BORDER) +
           styles::scrollbar_style();
}

// Prefers 540 pixels but stays 80 below the usable screen height: 600 available gives 520, 1080
// gives 540. With 400 available it returns 320, and the dialog's minimum height of 360 then wins.
// Without a screen it returns 540.
int category_manager_start_height() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? std::min(540, screen->availableGeometry().height() - 80) : 540;
}

}  // namespace

// The store is held by reference and used by every later redraw, rename and delete, so it must
// outlive the dialog.
FavoriteCategoryManager::FavoriteCategoryManager(Database& db, QWidget* parent) : QDialog(parent), db_(db) {
    setObjectName(u"favoriteCategoryManager"_s);
    setProperty("geometryKey", u"FavoriteCategoryManager"_s);
    setWindowTitle(i18n::get(u"favorites.manage_title"_s));
    if (const QString icon = paths::icon_window(); QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    setMinimumSize(440, 360);
    resize(500, category_manager_start_height());
    setStyleSheet(category_manager_style());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    auto* heading = new QLabel(i18n::get(u"favorites.manage_title"_s), this);
    heading->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    column->addWidget(heading);
    auto* hint = new QLabel(i18n::get(u"favorites.manage_hint"_s), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(u"font-size: 11px; color: %1;"_s.arg(palette::TEXT_DIM));
    column->addWidget(hint);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(u"favoriteCategoryRows"_s);
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto* content_column = new QVBoxLayout(content);
    content_column->setContentsMargins(0, 0, 0, 0);
    content_column->setSpacing(6);
    // The rows get a layout of their own, nested above a stretch. draw_rows() can then empty rows_
    // completely without losing the stretch that keeps a short list at the top.
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    content_column->addLayout(rows_);
    content_column->addStretch(1);
    // setWidget() switches on the widget's autoFillBackground, so switching it off has to come
    // after this call; done earlier it would be undone.
    scroll->setWidget(content);
    // The area fills the widget it is given; the rows sit on the dialog's own background.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; border: none; }"_s);
    column->addWidget(scroll, 1);

    auto* close = new QPushButton(i18n::get(u"common.close"_s), this);
    close->setObjectName(u"favoriteCategoryClose"_s);
    close->setStyleSheet(styles::btn_primary());
    close->setFixedHeight(30);
    close->setCursor(Qt::PointingHandCursor);
    // Each rename or delete is stored when it is made, so closing has nothing left to save or to
    // cancel.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);

    draw_rows();
}

void FavoriteCategoryManager::draw_rows() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The deletion below waits for the event loop; hiding the old row keeps it from
            // showing among the new ones until then.
            widget->hide();
            // A redraw can run inside the clicked signal of a button in this very row. Deleting at
            // once would destroy the sender, and with it the captured name that rename_category()
            // or delete_category() is still using by reference.
            widget->deleteLater();
        }
        // takeAt() passes ownership of the layout item to the caller, and deleting the item does
        // not delete its widget, so the two are disposed of separately.
        delete item;
    }
    QStringList categories;
    QMap<QString, qint64> counts;
    // The names are read before the counts: if only the counts fail, the rows still appear and
    // counts.value() supplies 0 for each missing one.
    try {
        categories = db_.get_favorite_categories();
        for (const auto& [category, count] : db_.favorite_category_counts())
            counts.insert(category, count);
    } catch (const std::exception& e) {
        qCWarning(lcPanel, "Reading the favorite categories failed: %s", e.what());
    }
    // A nested layout has no widget of its own; parentWidget() finds the one that the enclosing
    // layout is installed on, here the scrolled content.
    QWidget* parent = rows_->parentWidget();
    if (categories.isEmpty()) {
        auto* empty = new QLabel(i18n::get(u"favorites.manage_empty"_s), parent);
        empty->setObjectName(u"favoriteCategoryEmpty"_s);
        empty->setWordWrap(true);
        empty->setStyleSheet(u"color: %1; padding: 12px;"_s.arg(palette::TEXT_DIM));
        rows_->addWidget(empty);
        return;
    }
    for (const QString& category : categories) {
        auto* row = new QFrame(parent);
        row->setObjectName(u"favoriteCategoryRow"_s);
        row->setProperty("category", category);
        row->setFixedHeight(CATEGORY_ROW_HEIGHT);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 0, 8, 0);
        line->setSpacing(6);
        // The user's own words: never markup, never a mnemonic.
        auto* name = new QLabel(items::category_label(category) + u"  ("_s + QString::number(counts.value(category)) +
                                    u')',
                                row);
        name->setObjectName(u"favoriteCategoryName"_s);
        name->setTextFormat(Qt::PlainText);
        // A Latin name in a right-to-left window starts at the same edge as the others.
        name->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                           (QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
        line->addWidget(name, 1);

        // Built-in categories keep both buttons, disabled and with a tooltip giving the reason, so
        // that all rows line up. This is where they are told apart: rename_category() and
        // delete_category() act on whatever name they receive.
        const bool built_in = items::DEFAULT_FAVORITE_CATEGORIES.contains(category);
        auto* rename = new QPushButton(i18n::get(u"common.rename"_s), row);
        rename->setObjectName(u"favoriteCategoryRename"_s);
        rename->setStyleSheet(styles::btn_ghost());
        auto* remove = new QPushButton(i18n::get(u"common.delete"_s), row);
        remove->setObjectName(u"favoriteCategoryDelete"_s);
        remove->setStyleSheet(built_in ? styles::btn_ghost() : styles::btn_danger());
        for (QPushButton* button : {rename, remove}) {
            button->setFixedHeight(CATEGORY_ROW_BUTTON_HEIGHT);
            button->setEnabled(!built_in);
            button->setCursor(Qt::PointingHandCursor);
            if (built_in)
                button->setToolTip(i18n::get(u"favorites.default_required"_s));
            line->addWidget(button);
        }
        connect(rename, &QPushButton::clicked, this, [this, category] { rename_category(category); });
        connect(remove, &QPushButton::clicked, this, [this, category] { delete_category(category); });
        rows_->addWidget(row);
    }
}

void FavoriteCategoryManager::rename_category(const QString& category) {
    // The question shows the display label, but the field starts with the stored name, because
    // that is what the input is compared with and what gets written.
    const auto [typed, accepted] = dialogs::prompt_text(
        this, i18n::get(u"favorites.rename_title"_s),
        i18n::get(u"favorites.rename_prompt"_s, {{u"category"_s, items::category_label(category)}}), category);
    // Trimming comes before the checks, so spaces alone count as empty, and "Work " typed for
    // "Work" counts as unchanged; neither reaches the store.
    const QString name = typed.trimmed();
    if (!accepted || name.isEmpty() || name == category)
        return;
    try {
        db_.rename_favorite_category(category, name);
    } catch (const std::exception& e) {
        show_store_error(e);
        return;
    }
    // Emitted only after the store has taken the change, so a directly connected listener that
    // reads the categories again already finds the new name.
    Q_EMIT category_renamed(category, name);
    draw_rows();
}

void FavoriteCategoryManager::delete_category(const QString& category) {
    const QString body =
        i18n::get(u"favorites.delete_body"_s, {{u"category"_s, items::category_label(category)}});
    if (!dialogs::confirm(this, i18n::get(u"favorites.delete_title"_s), dialogs::UserText{body}, u"common.yes"_s,
                          u"common.cancel"_s, true))
        return;
    try {
        db_.delete_favorite_category(category);
    } catch (const std::exception& e) {
        show_store_error(e);
        return;
    }
    // As with a rename, listeners hear of the deletion once it is stored and before this dialog
    // redraws its own rows.
    Q_EMIT category_deleted(category);
    draw_rows();
}

void FavoriteCategoryManager::show_store_error(const std::exception& error) {
    // Rename and delete share this message, which is why the action text names neither of them.
    dialogs::message(this, i18n::get(u"favorites.manage_title"_s),
                     dialogs::UserText{failure_text(error, u"errors.store_failed"_s, lcPanel,
                                                    "Changing a favorite category")});
}

}  // namespace quarlo
