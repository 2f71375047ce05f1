#pragma once
// The pieces an item row or gallery tile is painted from: its title and source texts, the
// type icon, the tag badges, the highlighted title and the bulk-selection box. Interface
// thread only.

#include "core/store/record_keys.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QVariantList>

class QFontMetrics;
class QPainter;
class QRect;

namespace quarlo {

class Clock;

namespace items {

/// The fonts of item rows, made once for each interface face.
struct ItemFonts {
    QFont title;
    QFont source;
    QFont heading;
    QFont badge;
};
const ItemFonts& item_fonts();

/// Characters of a row's text that its title is made from: a text of megabytes is never laid
/// out whole.
inline constexpr qsizetype TITLE_PREFIX = 400;

/// The one-line title: a file item's first file name ("  +N" for the others), else the
/// favorite's own title, the text, or the name of the type, with blanks collapsed. A long text
/// gives its first TITLE_PREFIX characters, or, when its highlight lies beyond them, "…" and
/// the text from a little before that match.
QString row_title(const Record& row);
/// Marks the row's title to highlight `query` (none when empty), and a long text with where
/// its first match lies when that match does not lie within its first TITLE_PREFIX characters.
void mark_highlight(Record& row, const QString& query);
/// The source application (or "common.unknown") and, when the time reads, "  ·  " and its age.
QString row_source_line(const Record& row, const Clock& clock);

/// One tag badge as laid out: its name, colour and width.
struct TagBadge {
    QString name;
    QColor color;
    int width = 0;
};
/// The badges that fit a band `bounds_width` wide: the first `maximum` tags, then "+N" for the
/// others; the first badge always, every further one only while it fits.
QList<TagBadge> layout_tag_badges(const QVariantList& tags, int bounds_width, int maximum,
                                  const QFontMetrics& metrics);
/// Draws the badges at the trailing end of `bounds`; the width they take.
int draw_tag_badges(QPainter& painter, const QRect& bounds, const QVariantList& tags, bool rtl,
                    int maximum);
/// Draws the text elided to the rect, its first case-insensitive match of `query` coloured, in
/// the text's own direction and aligned to the row's leading edge.
void draw_highlighted_text(QPainter& painter, const QRect& rect, const QString& text,
                           const QString& query, const QFont& font, bool rtl);
/// The 18 x 18 box of bulk-select mode, with a check mark when selected.
void draw_selection_box(QPainter& painter, const QRect& box, bool selected);
/// The tinted tile with the line icon of the content type.
void draw_type_icon(QPainter& painter, const QRect& rect, const QString& content_type);
/// A line icon pixmap, made once per name, colour and size.
QPixmap item_icon_pixmap(const QString& name, const QString& color, const QString& active_color,
                         int icon_size, int render_size, bool active);

}  // namespace items
}  // namespace quarlo
