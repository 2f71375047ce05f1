/*
 * Builds a widget for one saved profile out of a single record. The constructor does the whole
 * job: it keeps the id, lays out the top row and the counts line, and adds the usage and
 * description lines only when they have something to show. Clicks are not acted on here; both
 * buttons emit a signal carrying the kept id, and whoever is connected decides what happens.
 * Nothing updates a card once it is built, so a changed profile needs a new one.
 */
#include "ui/stack/stack_profile_card.h"

#include "ui/items/item_texts.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/stack/stack_texts.h"
#include "utils/bidi_text.h"
#include "utils/translator.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

// The object name lets a label be found by name; the colour and font come from the style passed
// in.
QLabel* card_label(const QString& text, const QString& name, const QString& style, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Names and descriptions come from the user or from a profile file.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

// An id that is absent or not a number becomes 0, because toLongLong returns 0 for it; the signals
// would then carry 0.
StackProfileCard::StackProfileCard(const Record& profile, int missing_files, QWidget* parent)
    : QFrame(parent), id_(profile.value(record::ID).toLongLong()) {
    setObjectName(u"stackProfileCard"_s);
    // The frame rule is tied to the object name, so the border and background do not spread to the
    // swatch, which is a QFrame too. The QLabel rule does reach the child labels and keeps them
    // from painting their own background.
    setStyleSheet(u"QFrame#stackProfileCard { background: "_s % BG_CARD %
                  u"; border: 1px solid "_s % BORDER % u"; border-radius: 7px; }\n"
                  u"QLabel { background: transparent; border: none; }"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 8, 9);
    layout->setSpacing(4);

    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    auto* swatch = new QFrame(this);
    swatch->setObjectName(u"stackProfileSwatch"_s);
    swatch->setFixedSize(10, 28);
    swatch->setStyleSheet(u"QFrame#stackProfileSwatch { background: "_s %
                          stack_view::profile_swatch_color(profile.value(record::COLOR)) %
                          u"; border: none; border-radius: 3px; }"_s);
    top->addWidget(swatch);
    auto* name = card_label(record::text_or_empty(profile.value(record::NAME)),
                            u"stackProfileName"_s,
                            u"QLabel { color: "_s % TEXT % u"; font-size: 13px; font-weight: 700; }"_s,
                            this);
    // With an ignored width hint a long name cannot widen the card. The stretch of 1 then hands
    // the label whatever the swatch and the buttons leave over.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(name, 1);
    auto* load = new QPushButton(i18n::get(u"stack.load"_s), this);
    load->setObjectName(u"stackProfileLoad"_s);
    load->setStyleSheet(styles::btn_primary());
    load->setMinimumHeight(28);
    load->setCursor(Qt::PointingHandCursor);
    top->addWidget(load);
    // Kept as a member, unlike the Load button, because the page places its popup menu under it.
    menu_button_ = new QPushButton(this);
    menu_button_->setObjectName(u"stackProfileMenu"_s);
    menu_button_->setFixedSize(28, 28);
    menu_button_->setIcon(ui_icon(u"more"_s));
    menu_button_->setStyleSheet(styles::btn_icon(28));
    menu_button_->setToolTip(i18n::get(u"common.more"_s));
    menu_button_->setAccessibleName(i18n::get(u"common.more"_s));
    menu_button_->setCursor(Qt::PointingHandCursor);
    top->addWidget(menu_button_);
    layout->addLayout(top);
    connect(load, &QPushButton::clicked, this, [this] { Q_EMIT load_requested(id_); });
    connect(menu_button_, &QPushButton::clicked, this, [this] { Q_EMIT menu_requested(id_); });

    const QString meta = i18n::get(
        u"stack.profile_meta"_s, {{u"count"_s, profile.value(record::ITEM_COUNT).toLongLong()},
                                  {u"types"_s, stack_view::profile_type_counts(profile)}});
    layout->addWidget(card_label(meta, u"stackProfileMeta"_s,
                                 u"QLabel { color: "_s % TEXT_DIM % u"; font-size: 10px; }"_s, this));

    // Zero, one or two parts. A profile never used and with no missing files gets no usage line,
    // so no empty label takes up space.
    QStringList usage;
    const QString last_used = record::text_or_empty(profile.value(record::LAST_USED_AT));
    if (!last_used.isEmpty())
        usage.append(i18n::get(u"stack.profile_last_used"_s,
                               {{u"time"_s, ltr_run(items::fmt_time(last_used))}}));
    if (missing_files > 0)
        usage.append(i18n::get(u"stack.profile_missing_files"_s, {{u"count"_s, missing_files}}));
    if (!usage.isEmpty()) {
        // One colour serves the whole line: with a last use and 2 missing files, both parts are
        // red, joined by the middle dot.
        const QLatin1StringView colour = missing_files > 0 ? RED : TEXT_DIM;
        layout->addWidget(card_label(usage.join(u"  \u00B7  "_s), u"stackProfileUsage"_s,
                                     u"QLabel { color: "_s % colour % u"; font-size: 9px; }"_s,
                                     this));
    }
    const QString description = record::text_or_empty(profile.value(record::DESCRIPTION));
    if (!description.isEmpty()) {
        QLabel* text = card_label(description, u"stackProfileDescription"_s,
                                  u"QLabel { color: "_s % TEXT_DIM % u"; font-size: 10px; }"_s,
                                  this);
        // Only the description may wrap, so the card grows in height for a long one.
        text->setWordWrap(true);
        layout->addWidget(text);
    }
}

}  // namespace quarlo
