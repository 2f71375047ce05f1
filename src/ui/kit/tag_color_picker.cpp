/*
 * Fills a compact combo box with the palette's tag colours, each entry a swatch with its code, and
 * selects an entry by that code.
 */
#include "ui/kit/tag_color_picker.h"

#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/bidi_text.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int SWATCH = 18;

QIcon swatch(const QString& color) {
    QPixmap pixmap(SWATCH, SWATCH);
    pixmap.fill(QColor(color));
    return QIcon(pixmap);
}

}  // namespace

TagColorPicker::TagColorPicker(QWidget* parent, const std::optional<QString>& none_label)
    : NoWheelComboBox(parent) {
    setIconSize(QSize(SWATCH, SWATCH));
    setMinimumWidth(132);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(7);
    // The sheet's 104px is the minimum of the content, to which padding and border are added.
    setStyleSheet(styles::combo_style(true, 104));
    if (none_label)
        addItem(*none_label, u""_s);
    for (QLatin1StringView color : palette::TAG_COLORS) {
        const QString text(color);
        // The bare code is stored as data, so select_color() never compares against the display
        // text.
        addItem(swatch(text), ltr_run(text), text);
    }
}

void TagColorPicker::select_color(const QString& color) {
    const int index = findData(color);
    if (index >= 0)
        setCurrentIndex(index);
}

}  // namespace quarlo
