/*
 * Composes Qt style sheet text from the palette and hands out small widgets already styled with
 * it, so that the settings pages look alike. Nothing is kept between calls: colours are fixed in
 * the text when a function runs, and a widget whose state changes needs a new sheet, as the
 * sidebar buttons get on each page change. The widget factories return objects without a parent,
 * which the caller has to place in a layout or otherwise own. Only the hint of a number field goes
 * on working after its creation, through two signal connections.
 */
#include "ui/settings/settings_styles.h"

#include "core/store/store_routines.h"
#include "ui/kit/bounded_spin_box.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/bidi_text.h"
#include "utils/local_time_text.h"
#include "utils/translator.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarlo::settings_ui {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

QString btn_style(const QString& bg, const QString& bg_dim, const QString& fg) {
    QString fill = bg_dim;
    if (fill.isEmpty()) {
        const QColor color(bg);
        // Alpha runs from 0 to 255, so 204 is the 80 %: "#336699" gives rgba(51, 102, 153, 204).
        // This branch needs `bg` in a form QColor can parse, while the other uses of `bg` only
        // paste it into the sheet.
        fill = u"rgba(%1, %2, %3, 204)"_s.arg(color.red()).arg(color.green()).arg(color.blue());
    }
    return u"QPushButton { background: "_s % fill % u"; color: "_s % fg % u"; border: 1px solid "_s % bg %
           u"; border-radius: 7px; padding: 4px 14px; "_s % styles::family_rule() %
           u" font-size: 12px; "_s % styles::weight_rule(600) % u" }\n"
           u"QPushButton:hover { background: "_s % bg % u"; color: white; }\n"
           u"QPushButton:disabled { color: "_s % TEXT_DIM % u"; }\n"_s;
}

// The two states swap roles: active has an accent border around plain text, idle a plain border
// around accent text. Both borders are 1 px wide, so the label keeps its size when a capture
// starts or ends.
QString hotkey_lbl_style(bool active) {
    return u"QLabel { background: "_s % BG_HOVER % u"; border-radius: 6px; padding: 4px 12px; "
           u"font-family: Consolas, \"DejaVu Sans Mono\", monospace; font-size: 13px; font-weight: 700; "_s %
           (active ? u"border: 1px dashed "_s % ACCENT % u"; color: "_s % TEXT
                   : u"border: 1px solid "_s % BORDER % u"; color: "_s % ACCENT) %
           u"; }"_s;
}

QString language_btn_style(const QString& language, bool active) {
    const QString base = u"border-radius: 10px; padding: 8px 12px; font-family: \""_s %
                         styles::font_family_for(language) % u"\", sans-serif; font-size: 11px; text-align: left;"_s;
    if (active)
        return u"QPushButton { "_s % base % u" background: "_s % ACCENT % u"; border: 1px solid "_s % ACCENT %
               u"; color: white; font-weight: 700; }\n"
               u"QPushButton:hover { background: #7D75FF; }\n"_s;
    // The weight is worked out for the same face that the base text names, so both calls must be
    // given the same `language`.
    return u"QPushButton { "_s % base % u" background: "_s % BG % u"; border: 1px solid "_s % BORDER %
           u"; color: "_s % TEXT % u"; font-weight: "_s %
           QString::number(styles::drawn_weight(styles::font_family_for(language), 600)) % u"; }\n"
           u"QPushButton:hover { background: "_s % BG_HOVER % u"; border-color: "_s % ACCENT_DIM % u"; }\n"_s;
}

QString nav_button_style(bool current) {
    const QString base = styles::family_rule() %
                         u" font-size: 11px; border-radius: 6px; text-align: left; padding: 0 10px; border: none;"_s;
    if (current)
        return u"QPushButton { "_s % base % u" background: "_s % ACCENT %
               u"; color: white; font-weight: 700; }\n"
               u"QPushButton:hover { background: #7D75FF; }\n"_s;
    return u"QPushButton { "_s % base % u" background: transparent; color: "_s % TEXT_DIM %
           u"; font-weight: 500; }\n"
           u"QPushButton:hover { background: "_s % BG_HOVER % u"; color: "_s % TEXT % u"; }\n"_s;
}

// Style sheets place the sub-page left of the handle and the add-page right of it whatever the
// direction, while a right-to-left slider has its minimum at the right.
QString slider_style(bool right_to_left) {
    const QString filled = right_to_left ? u"add-page"_s : u"sub-page"_s;
    // The handle is higher than the groove, and the negative margin lets it stick out: 4 px of
    // groove plus 6 px above and 6 px below make its 16 px. Change the three numbers together, and
    // the radius of 8 with them to keep the handle round.
    return u"QSlider::groove:horizontal { height: 4px; background: "_s % BG_HOVER %
           u"; border-radius: 2px; }\n"
           u"QSlider::handle:horizontal { width: 16px; height: 16px; margin: -6px 0; border-radius: 8px; "
           u"background: "_s % ACCENT % u"; }\n"
           u"QSlider::"_s % filled % u":horizontal { background: "_s % ACCENT % u"; border-radius: 2px; }\n"_s;
}

QString slider_text(int hours) {
    // 23 keeps its hours, 24 becomes "1.0" and 36 becomes "1.5". The single decimal rounds, so 25
    // hours also read "1.0".
    if (hours < 24)
        return i18n::get(u"settings.auto_delete_hours_label"_s, {{u"count"_s, hours}});
    return i18n::get(u"settings.auto_delete_days_label"_s,
                     {{u"count"_s, QString::number(hours / 24.0, 'f', 1)}});
}

QWidget* card() {
    auto* widget = new QFrame;
    widget->setObjectName(u"settingsCard"_s);
    widget->setMinimumWidth(0);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The object name in the selector keeps the card's background and radius off the frames inside
    // it; QLabel is a QFrame too, so a bare QFrame rule would paint every label on the card.
    widget->setStyleSheet(u"QFrame#settingsCard { background: "_s % BG_CARD % u"; border: none; border-radius: 10px; }"_s);
    return widget;
}

QLabel* title(const QString& text) {
    auto* label = new QLabel(i18n::literal(text));
    label->setMinimumWidth(0);
    // Ignored keeps the text's own width out of the layout's sums, so a long translation wraps
    // instead of pushing the card wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setWordWrap(true);
    label->setStyleSheet(u"color: "_s % TEXT % u"; font-size: 12px; font-weight: 700; padding-top: 4px; padding-bottom: 2px;"_s);
    return label;
}

// Installs the layout on `card`, which must not have one yet and owns it from then on. The title
// takes index 0, so the page's own rows follow it. `text` goes through i18n::literal inside title,
// unlike the text given to text_label.
QVBoxLayout* titled_layout(QWidget* card, const QString& text, int spacing) {
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(spacing);
    layout->addWidget(title(text));
    return layout;
}

QLabel* text_label(const QString& text, const QString& color, int px, bool italic) {
    auto* label = new QLabel(text);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setWordWrap(true);
    label->setStyleSheet(u"color: "_s % color % u"; font-size: "_s % QString::number(px) % u"px;"_s %
                         // Arabic script has no italics, and the fonts draw none.
                         (italic && !i18n::is_rtl() ? u" font-style: italic;"_s : QString()));
    return label;
}

QWidget* separator_line() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: "_s % BORDER % u"; border: none;"_s);
    return line;
}

QPushButton* push_button(const QString& text, const QString& style, int height, const QString& name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFixedHeight(height);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

QLabel* held_number_hint(BoundedSpinBox* box) {
    QLabel* hint = text_label(QString(), QString(ORANGE), 11);
    // The name is read once, here, so the box must have its object name before this call.
    hint->setObjectName(box->objectName() + u"Hint"_s);
    hint->setTextFormat(Qt::PlainText);
    hint->hide();
    // With `hint` as the context object, the connection ends when either the box or the hint is
    // destroyed, so neither captured pointer is used after that.
    QObject::connect(box, &BoundedSpinBox::number_held, hint, [box, hint](int held) {
        const auto number = [box](int value) { return ltr_run(box->shown_text(value)); };
        const bool stepped = box->singleStep() > 1;
        QVariantMap values{{u"value"_s, number(held)},
                           {u"minimum"_s, number(box->minimum())},
                           {u"maximum"_s, number(box->maximum())}};
        if (stepped)
            values.insert(u"step"_s, box->singleStep());
        hint->setText(i18n::get(stepped ? u"settings.number_held.steps"_s : u"settings.number_held.range"_s, values));
        hint->setProperty("heldValue", held);
        hint->show();
    });
    // A change to the held number itself leaves the hint up, so it does not matter whether this
    // signal comes before or after number_held. With 50 held, a change to 50 keeps the line and a
    // change to 49 hides it.
    QObject::connect(box, &QSpinBox::valueChanged, hint, [hint](int value) {
        if (value != hint->property("heldValue").toInt())
            hint->hide();
    });
    return hint;
}

QString shown_time(const QString& text) {
    // Only a text ending in a capital Z is parsed. One that ends so but does not parse takes the
    // same path as any other text and is shown as it stands.
    const std::optional<QDateTime> when = text.endsWith(u'Z') ? parse_utc_time_text(text) : std::nullopt;
    return when ? local_date_time_text(*when) : ltr_run(text);
}

}  // namespace quarlo::settings_ui
