/*
 * Builds one Stack entry's row, paints it and turns mouse input into signals. The constructor
 * reduces the record to finished strings, a type icon and a preview key, so painting does not go
 * back to the record. The geometry functions work in left-to-right coordinates and mirror the
 * result, and painting and mouse handling share them, so the painted button is also the area that
 * reacts. Hover, the held remove button and the remembered press point carry state between mouse
 * events. The row changes no Stack data itself; it reports its position, or itself for a drag, and
 * leaves the rest to its owner.
 */
#include "ui/stack/stack_row.h"

#include "core/stack/stack_names.h"
#include "ui/items/item_row_painting.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/stack/stack_texts.h"
#include "utils/translator.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;
using namespace palette;

namespace {

constexpr int ROW_MARGIN_START = 8;
constexpr int ROW_MARGIN_END = 6;
constexpr int ROW_SPACING = 8;
constexpr int MARKER_WIDTH = 25;
constexpr int REMOVE_SIZE = 26;

// Each name returned here must be a key of Look::type_icons, else the lookup in the constructor
// yields a null pixmap. Other types, "filepath" among them, share the "file" icon.
QString preview_icon_name(const QString& type) {
    if (type == u"text"_s || type == u"link"_s || type == u"image"_s)
        return type;
    return u"file"_s;
}

Record title_source(const Record& entry) {
    const QString text = record::text_or_empty(entry.value(record::CONTENT_TEXT));
    // Clipboard texts can be huge; the title and its tooltip need only their start.
    if (text.size() <= items::TITLE_PREFIX)
        return entry;
    // The type goes along with the shortened text because entry_title reads both: the type decides
    // whether the text is a file list and supplies the label for an empty title.
    return {{record::CONTENT_TYPE, entry.value(record::CONTENT_TYPE)},
            {record::CONTENT_TEXT, text.left(items::TITLE_PREFIX)}};
}

// Sizes are in pixels because the row heights are fixed in pixels too. The weight is chosen for
// the family the font ends up with.
QFont interface_font(int pixels, QFont::Weight weight) {
    QFont font(styles::interface_font_family());
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(styles::drawn_weight(font.family(), weight)));
    return font;
}

}  // namespace

StackRow::Look StackRow::make_look() {
    Look look;
    look.remove_icon = ui_icon(u"close"_s);
    look.remove_tip = i18n::get(u"stack.remove"_s);
    const QString dim(TEXT_DIM);
    // These four names are the ones preview_icon_name can return; a new name there needs an icon
    // here.
    for (const QString& name : {u"text"_s, u"link"_s, u"image"_s, u"file"_s})
        look.type_icons.insert(name, ui_icon(name, dim, dim, dim, 26).pixmap(26, 26));
    look.marker_font = interface_font(13, QFont::Bold);
    look.title_font = interface_font(12, QFont::DemiBold);
    look.meta_font = interface_font(9, QFont::Normal);
    return look;
}

// The row keeps a reference to `look`, so that object must outlive it and must not be a temporary.
// entry_state has already mapped unknown values to pending, so state_ holds one of four known
// states.
StackRow::StackRow(const Record& entry, qsizetype position, bool locked, const Look& look,
                   const std::optional<QPixmap>& preview, QWidget* parent)
    : QFrame(parent), look_(look), index_(position), state_(stack_view::entry_state(entry)) {
    setObjectName(u"stackRow"_s);
    const QString type = stack_view::entry_type(entry);
    image_ = type == u"image"_s;
    active_ = state_ == stack::STATE_ACTIVE;
    setFixedHeight(image_ ? IMAGE_HEIGHT : ROW_HEIGHT);

    // Active and pending entries show their number counted from 1, so position 0 reads "1";
    // finished ones show a symbol instead.
    if (state_ == stack::STATE_COMPLETED)
        marker_ = u"\u2713"_s;
    else if (state_ == stack::STATE_SKIPPED)
        marker_ = u"\u21B7"_s;
    else
        marker_ = QString::number(position + 1);
    icon_ = look.type_icons.value(preview_icon_name(type));
    // An image entry without bytes keeps an empty preview key and its type icon, and a preview
    // passed for it is ignored.
    if (image_ && !entry.value(record::CONTENT_BLOB).toByteArray().isEmpty()) {
        preview_key_ = stack_view::preview_cache_key(entry);
        if (preview)
            set_preview(*preview);
    }
    title_ = stack_view::entry_title(title_source(entry));
    // The meta line is made once, so the age in it stands still until the row is built anew.
    meta_ = stack_view::entry_meta_line(entry);
    remove_enabled_ = !locked;
    // The row's own tooltip is shown as plain text by the program's tooltip popup; over the
    // remove button it names the button instead.
    setToolTip(title_);
    setAccessibleName(title_);
    // Without tracking, move events would arrive just while a button is held, and the painted
    // remove button could not react to hovering.
    setMouseTracking(true);
}

// A null pixmap leaves an earlier thumbnail in place as well as the icon.
void StackRow::set_preview(const QPixmap& pixmap) {
    if (pixmap.isNull())
        return;
    thumbnail_ = pixmap;
    update(preview_rect());
}

// In a right-to-left row 400 wide, the marker's rectangle at x 8 with width 25 moves to x 367,
// which is 400 - 8 - 25.
QRect StackRow::mirrored(const QRect& ltr) const {
    return QStyle::visualRect(layoutDirection(), rect(), ltr);
}

QRect StackRow::marker_rect() const {
    return mirrored(QRect(ROW_MARGIN_START, 0, MARKER_WIDTH, height()));
}

// The box starts at x 41 (8 + 25 + 8). It lies 10 below the top in both kinds of row: (64 - 44) /
// 2 and (76 - 56) / 2.
QRect StackRow::preview_rect() const {
    const QSize size = image_ ? IMAGE_PREVIEW : ICON_PREVIEW;
    const int x = ROW_MARGIN_START + MARKER_WIDTH + ROW_SPACING;
    return mirrored(QRect(QPoint(x, (height() - size.height()) / 2), size));
}

QRect StackRow::remove_rect() const {
    return mirrored(QRect(width() - ROW_MARGIN_END - REMOVE_SIZE, (height() - REMOVE_SIZE) / 2,
                          REMOVE_SIZE, REMOVE_SIZE));
}

// In a plain row 400 wide, the text runs from 93 (8 + 25 + 8 + 44 + 8) to 360 (400 - 6 - 26 - 8),
// so it is 267 wide. A row too narrow for any text gets width 0 instead of a negative one.
QRect StackRow::text_rect() const {
    const QSize size = image_ ? IMAGE_PREVIEW : ICON_PREVIEW;
    const int left = ROW_MARGIN_START + MARKER_WIDTH + ROW_SPACING + size.width() + ROW_SPACING;
    const int right = width() - ROW_MARGIN_END - REMOVE_SIZE - ROW_SPACING;
    return mirrored(QRect(left, 6, std::max(0, right - left), height() - 12));
}

void StackRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px outline on pixel centres, which keeps it sharp and inside
    // the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(active_ ? ACCENT : BORDER), 1));
    painter.setBrush(QColor(active_ ? ACCENT_DIM : BG_CARD));
    painter.drawRoundedRect(frame, 7, 7);

    const bool done = state_ == stack::STATE_COMPLETED || state_ == stack::STATE_SKIPPED;
    painter.setFont(look_.marker_font);
    painter.setPen(QColor(state_ == stack::STATE_COMPLETED ? GREEN
                          : state_ == stack::STATE_SKIPPED ? TEXT_DIM
                                                           : ACCENT));
    painter.drawText(marker_rect(), Qt::AlignCenter, marker_);

    const QRect box = preview_rect();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(QPen(QColor(BORDER), 1));
    painter.setBrush(QColor(0x10, 0x13, 0x1B));
    // The painter is not clipped to this path, so the pixmap drawn next has to fit the box by
    // itself.
    painter.drawPath(clip);
    const QPixmap shown = preview();
    // The size is in logical units: a 128 x 88 pixel thumbnail with a device pixel ratio of 2
    // takes 64 x 44.
    const QSize size = shown.deviceIndependentSize().toSize();
    painter.drawPixmap(QRect(box.center() - QPoint(size.width() / 2, size.height() / 2), size), shown);

    const QRect text = text_rect();
    const QFontMetrics title_metrics(look_.title_font);
    const QFontMetrics meta_metrics(look_.meta_font);
    const int gap = 3;
    // Title and meta line are centred as one block. With font heights of 16 and 12 the block is
    // 31, and in a plain row it starts at 6 + (52 - 31) / 2 = 16.
    const int block = title_metrics.height() + gap + meta_metrics.height();
    const int top = text.top() + (text.height() - block) / 2;
    // Each text keeps its own direction (a Latin title in an Arabic row ends with its own
    // ellipsis) and sits at the row's leading edge.
    const Qt::Alignment align = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignAbsolute | Qt::AlignVCenter;
    const auto draw_line = [&](const QString& line, const QFontMetrics& metrics, int y) {
        painter.setLayoutDirection(line.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        painter.drawText(QRect(text.left(), y, text.width(), metrics.height()), align,
                         metrics.elidedText(line, Qt::ElideRight, text.width()));
    };
    painter.setFont(look_.title_font);
    painter.setPen(QColor(done ? TEXT_DIM : TEXT));
    draw_line(title_, title_metrics, top);
    painter.setFont(look_.meta_font);
    painter.setPen(QColor(TEXT_DIM));
    draw_line(meta_, meta_metrics, top + title_metrics.height() + gap);
    // draw_line leaves the direction of its last text on the painter, so the row's own is put back
    // before the icon is painted.
    painter.setLayoutDirection(layoutDirection());

    const QRect remove = remove_rect();
    // A held press keeps its accent fill when the pointer slides off the button, since
    // remove_pressed_ lasts until the release.
    if (remove_enabled_ && (remove_hover_ || remove_pressed_)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(remove_pressed_ ? ACCENT : BG_HOVER));
        painter.drawRoundedRect(QRectF(remove), 6, 6);
    }
    const QIcon::Mode mode = !remove_enabled_ ? QIcon::Disabled
                             : remove_hover_ ? QIcon::Active
                                             : QIcon::Normal;
    look_.remove_icon.paint(&painter, remove.adjusted(6, 6, -6, -6), Qt::AlignCenter, mode);
}

// The early return spares tooltip, cursor and repaint work on each mouse move. A disabled button
// still shows its tip, but the cursor stays an arrow.
void StackRow::set_remove_hover(bool hover) {
    if (hover == remove_hover_)
        return;
    remove_hover_ = hover;
    setToolTip(hover ? look_.remove_tip : title_);
    setCursor(hover && remove_enabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update(remove_rect());
}

// A pointer that goes straight from the button out of the row sends no further move event, so the
// hover state is cleared here.
void StackRow::leaveEvent(QEvent* event) {
    set_remove_hover(false);
    QFrame::leaveEvent(event);
}

void StackRow::mousePressEvent(QMouseEvent* event) {
    // The remove button is the button's own: a press on it selects nothing.
    if (remove_rect().contains(event->position().toPoint())) {
        remove_pressed_ = event->button() == Qt::LeftButton && remove_enabled_;
        update(remove_rect());
    } else {
        // Any mouse button selects the row, but just the left one arms a drag. The row is still
        // used after this signal, so a slot called directly must not delete it.
        Q_EMIT pressed(index_);
        if (event->button() == Qt::LeftButton)
            press_pos_ = event->position().toPoint();
    }
    QFrame::mousePressEvent(event);
}

void StackRow::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs press and release on the button, so sliding off before the release cancels it.
    // This is worked out before remove_pressed_ is cleared below.
    const bool clicked = event->button() == Qt::LeftButton && remove_pressed_ &&
                         remove_rect().contains(event->position().toPoint());
    remove_pressed_ = false;
    press_pos_.reset();
    update(remove_rect());
    QFrame::mouseReleaseEvent(event);
    if (clicked)
        Q_EMIT remove_requested(index_);
}

void StackRow::mouseMoveEvent(QMouseEvent* event) {
    set_remove_hover(remove_rect().contains(event->position().toPoint()));
    // The distance is the sum of both axes: with a threshold of 10, a move from (50, 20) to (56,
    // 25) counts 11 and starts the drag.
    if ((event->buttons() & Qt::LeftButton) && press_pos_ &&
        (event->position().toPoint() - *press_pos_).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Cleared before the signal, so moves handled while the drag runs cannot request a second
        // one.
        press_pos_.reset();
        Q_EMIT drag_requested(this);
        return;
    }
    QFrame::mouseMoveEvent(event);
}

}  // namespace quarlo
