/*
 * Prepares the texts of an item row and paints its parts: title, badges, selection box and type
 * icon. mark_highlight() must run before row_title() when the query changes, because it stores in
 * the record where a far-off match lies and row_title() cuts the text around that position.
 * draw_highlighted_text() then searches the shortened title again and colours the match. The
 * drawing functions restore the painter's state before they return, and fonts and icon pixmaps are
 * kept in static caches shared by all rows.
 */
#include "ui/items/item_row_painting.h"

#include "ui/items/item_texts.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/bidi_text.h"
#include "utils/translator.h"

#include <QFontMetrics>
#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <map>

namespace quarlo::items {
namespace {

constexpr int BADGE_HEIGHT = 18;
constexpr int BADGE_MIN_WIDTH = 28;
constexpr int BADGE_MAX_WIDTH = 96;
constexpr int BADGE_PADDING = 14;
constexpr int BADGE_GAP_COUNTED = 4;
constexpr int BADGE_GAP_DRAWN = 5;
const QString HIGHLIGHT_COLOR = QStringLiteral("#F5C542");
// Characters kept before a match that lies beyond a long title's start, so the match shows
// near the start of the row with a little of what leads to it.
constexpr qsizetype MATCH_LEAD = 16;

QFont row_font(int points, bool demi_bold) {
    QFont font(styles::interface_font_family());
    font.setPointSize(points);
    if (demi_bold)
        font.setWeight(QFont::Weight(styles::drawn_weight(font.family(), QFont::DemiBold)));
    return font;
}

// Mixes four parts of the card colour with one part of the tag colour, per channel: 20 and 220
// give (80 + 220) / 5 = 60. The result is opaque, so nothing beneath a badge shows through.
QColor badge_fill(const QColor& tag) {
    const QColor card(palette::BG_CARD);
    return QColor((4 * card.red() + tag.red()) / 5, (4 * card.green() + tag.green()) / 5,
                  (4 * card.blue() + tag.blue()) / 5);
}

QString type_glyph_color(const QString& type) {
    if (type == QStringLiteral("text"))
        return QStringLiteral("#F2F3F7");
    if (type == QStringLiteral("link"))
        return QStringLiteral("#7FC8FF");
    if (type == QStringLiteral("image"))
        return QStringLiteral("#9A94FF");
    if (type == QStringLiteral("filepath"))
        return QStringLiteral("#D7C06A");
    return QStringLiteral("#A0A4B8");
}

// Shared by row_title() and mark_highlight() so that both agree on which text is shown. A match
// position in the stored paths would mean nothing in a title made of file names.
bool titled_by_file_names(const Record& row, bool has_title) {
    return !has_title &&
           record::text_or(row.value(record::CONTENT_TYPE), QStringLiteral("text")) == QStringLiteral("filepath");
}

// Never splits a character made of two UTF-16 units.
qsizetype whole_character_start(const QString& text, qsizetype at) {
    // If a character occupies units 9 and 10, a cut at 10 moves back to 9. Positions at or outside
    // the ends of the text are returned unchanged.
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() ? at - 1 : at;
}

QString bounded_title_text(const QString& text, const QVariant& highlight_at) {
    if (text.size() <= TITLE_PREFIX)
        return text;
    bool known = false;
    const qsizetype match = highlight_at.toLongLong(&known);
    // A row without a stored position leaves `known` false and is cut from its start. The upper
    // bound rejects a position that no longer lies within the text.
    if (known && match > 0 && match < text.size()) {
        // A match at 5000 starts the title at 4984, or one unit earlier if that would split a
        // character, with an ellipsis in front for the text left out.
        const qsizetype start = whole_character_start(text, match - MATCH_LEAD);
        return QChar(0x2026) + text.mid(start, TITLE_PREFIX);
    }
    return text.left(whole_character_start(text, TITLE_PREFIX));
}

// A function of its own, so the clean-up routine, which can capture nothing, reaches the same map
// as item_icon_pixmap().
QHash<QString, QPixmap>* item_icon_pixmaps_made() {
    static QHash<QString, QPixmap> pixmaps;
    return &pixmaps;
}

// File paths and unknown types share the "file" glyph here, unlike type_icon_name(), which gives
// "folder" and "text" for them.
QString type_glyph_name(const QString& type) {
    if (type == QStringLiteral("link") || type == QStringLiteral("text") || type == QStringLiteral("image"))
        return type;
    return QStringLiteral("file");
}

}  // namespace

const ItemFonts& item_fonts() {
    // One set per interface face: a language of another script has a face of its own. The
    // map's nodes stay where they are, so the references handed out stay valid.
    static std::map<QString, ItemFonts> fonts;
    // Asked at each call, so a change of the interface face takes effect at the next paint without
    // clearing the map.
    const QString family = styles::interface_font_family();
    auto found = fonts.find(family);
    if (found == fonts.end())
        found = fonts.emplace(family, ItemFonts{row_font(10, true), row_font(8, false), row_font(9, true),
                                                row_font(8, true)}).first;
    return found->second;
}

QString row_title(const Record& row) {
    const QString type = record::text_or(row.value(record::CONTENT_TYPE), QStringLiteral("text"));
    const QString title = record::text_or_empty(row.value(record::DISPLAY_TITLE));
    // A title of nothing but spaces counts as none, and the row falls back to its content.
    const bool has_title = !title.trimmed().isEmpty();
    if (titled_by_file_names(row, has_title)) {
        const QStringList names = file_names_from_text(record::text_or_empty(row.value(record::CONTENT_TEXT)));
        if (names.isEmpty())
            return i18n::get(QStringLiteral("stack.type_filepath"));
        if (names.size() == 1)
            return names.first();
        // Three files read as the first name followed by "+2". This returns before simplified() is
        // reached, so the two spaces ahead of the plus sign survive.
        return names.first() + QStringLiteral("  +") + QString::number(names.size() - 1);
    }
    QString shown = has_title ? title : record::text_or_empty(row.value(record::CONTENT_TEXT));
    if (shown.isEmpty())
        shown = i18n::get(QStringLiteral("stack.type_") + type);
    // The store gave a slice from within the text, around a search match.
    if (!has_title && row.value(record::TEXT_FROM).toLongLong() > 0)
        shown.prepend(QChar(0x2026));
    // The text is cut before it is simplified: that spares a pass through megabytes, and the
    // stored position counts units of the unsimplified text.
    return bounded_title_text(shown, row.value(record::HIGHLIGHT_AT)).simplified();
}

void mark_highlight(Record& row, const QString& query) {
    // Removed before any early return, so the position of an earlier query cannot outlive it.
    row.remove(record::HIGHLIGHT_AT);
    if (query.isEmpty()) {
        row.remove(record::HIGHLIGHT_QUERY);
        return;
    }
    row.insert(record::HIGHLIGHT_QUERY, query);
    const QString title = record::text_or_empty(row.value(record::DISPLAY_TITLE));
    const bool has_title = !title.trimmed().isEmpty();
    // The query stays in the record for colouring; only the position is left out.
    if (titled_by_file_names(row, has_title))
        return;
    const QString text = has_title ? title : record::text_or_empty(row.value(record::CONTENT_TEXT));
    // A text this short is shown whole, so row_title() needs no position to find the match.
    if (text.size() <= TITLE_PREFIX)
        return;
    // Found once here rather than at each paint: a search through megabytes takes tens of ms.
    const qsizetype match = text.indexOf(query, 0, Qt::CaseInsensitive);
    // A match that ends within the first TITLE_PREFIX units is visible in the ordinary cut. Only
    // one that reaches past it gets a position.
    if (match >= 0 && match + query.size() > TITLE_PREFIX)
        row.insert(record::HIGHLIGHT_AT, qint64(match));
}

QString row_source_line(const Record& row, const Clock& clock) {
    // A program's name ("python3 — notes.txt (3.11.7)") keeps its order beside translated text.
    const QString name = record::text_or_empty(row.value(record::SOURCE_APP));
    QString source = items::is_known_source(name) ? ltr_run(name) : items::source_app_label(name);
    const QString age = fmt_time(record::text_or_empty(row.value(record::CREATED_AT)), clock);
    // A time that gives no text adds no separator, so the line never ends in a dangling dot.
    if (!age.isEmpty())
        source += QStringLiteral("  \u00B7  ") + age;
    return source;
}

QList<TagBadge> layout_tag_badges(const QVariantList& tags, int bounds_width, int maximum,
                                  const QFontMetrics& metrics) {
    QList<TagBadge> badges;
    // Less room than the narrowest badge needs gives no badges at all.
    if (tags.isEmpty() || bounds_width < BADGE_MIN_WIDTH)
        return badges;
    QList<TagBadge> wanted;
    for (const QVariant& tag : tags.mid(0, maximum)) {
        const Record map = tag.toMap();
        const QColor color = QColor::fromString(record::text_or_empty(map.value(record::COLOR)));
        // A missing or unreadable colour falls back to the accent colour.
        wanted.append({record::text_or_empty(map.value(record::NAME)).simplified(),
                       color.isValid() ? color : QColor(palette::ACCENT), 0});
    }
    // Five tags with a maximum of 3 give three badges and a "+2". It is laid out like the others
    // and is dropped too when the room runs out before it.
    if (tags.size() > maximum)
        wanted.append({QStringLiteral("+") + QString::number(tags.size() - maximum), QColor(palette::TEXT_DIM), 0});
    int used = 0;
    for (TagBadge& badge : wanted) {
        if (badge.name.isEmpty())
            continue;
        // A name 40 pixels wide gives a badge of 54, one of 5 is raised from 19 to 28, and one of
        // 120 is held at 96. The room available is the final limit.
        badge.width = std::min({std::clamp(metrics.horizontalAdvance(badge.name) + BADGE_PADDING,
                                           BADGE_MIN_WIDTH, BADGE_MAX_WIDTH),
                                bounds_width});
        // In 100 pixels, a badge of 54 leaves no room for one of 50, as 54 + 4 + 50 is 108. The
        // loop ends there instead of trying narrower ones, so the tags shown keep their order
        // without holes.
        if (!badges.isEmpty() && used + BADGE_GAP_COUNTED + badge.width > bounds_width)
            break;
        used += badge.width + (badges.isEmpty() ? 0 : BADGE_GAP_COUNTED);
        badges.append(badge);
    }
    return badges;
}

int draw_tag_badges(QPainter& painter, const QRect& bounds, const QVariantList& tags, bool rtl,
                    int maximum) {
    const QFont& font = item_fonts().badge;
    const QFontMetrics metrics(font);
    const QList<TagBadge> badges = layout_tag_badges(tags, bounds.width(), maximum, metrics);
    if (badges.isEmpty())
        return 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    int used = 0;
    // From the trailing end towards the leading end.
    int edge = rtl ? bounds.x() : bounds.x() + bounds.width();
    // `edge` is the side at which the next badge begins. Left to right with an edge at 300, a
    // badge of 54 is drawn from 246 and the next one ends at 241; right to left the steps go the
    // other way.
    for (const TagBadge& badge : badges) {
        const int x = rtl ? edge : edge - badge.width;
        // The half pixel puts the one pixel outline on pixel centres, which keeps it sharp under
        // antialiasing, and the reduced size keeps it within the badge.
        const QRectF box(x + 0.5, bounds.y() + 0.5, badge.width - 1, BADGE_HEIGHT - 1);
        painter.setPen(QPen(badge.color, 1));
        painter.setBrush(badge_fill(badge.color));
        painter.drawRoundedRect(box, 5, 5);
        painter.setPen(QColor(palette::TEXT));
        // Takes 6 pixels off each side, 2 less in total than the padding counted in the layout, so
        // a name is elided only where its badge width was limited.
        const QRect text_rect(x + 6, bounds.y(), badge.width - 12, BADGE_HEIGHT);
        painter.drawText(text_rect, Qt::AlignCenter | Qt::TextSingleLine,
                         metrics.elidedText(badge.name, Qt::ElideRight, text_rect.width()));
        used += badge.width + (used > 0 ? BADGE_GAP_COUNTED : 0);
        edge = rtl ? edge + badge.width + BADGE_GAP_DRAWN : x - BADGE_GAP_DRAWN;
    }
    painter.restore();
    return used;
}

void draw_highlighted_text(QPainter& painter, const QRect& rect, const QString& text,
                           const QString& query, const QFont& font, bool rtl) {
    const QFontMetrics metrics(font);
    // Shortened before the search, so the match position refers to the text actually drawn. A
    // match lost behind the ellipsis gets no colour.
    const QString elided = metrics.elidedText(text, Qt::ElideRight, rect.width());
    const qsizetype match = query.isEmpty() ? -1 : elided.indexOf(query, 0, Qt::CaseInsensitive);
    // The text keeps its own direction, so a copied command keeps its closing quote where it
    // was; only the alignment follows the row.
    QTextLayout layout(elided, font);
    // Without AlignAbsolute, Qt would swap left and right for a text that runs right to left.
    QTextOption option(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    if (match >= 0) {
        QTextLayout::FormatRange range;
        range.start = int(match);
        range.length = int(query.size());
        range.format.setForeground(QColor(HIGHLIGHT_COLOR));
        layout.setFormats({range});
    }
    // Lines can be created only between beginLayout() and endLayout(). One is enough, as wrapping
    // is off.
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(rect.width());
    layout.endLayout();
    // Centres the line vertically: 14 pixels in a row of 20 start at 3. A line taller than the row
    // starts at its top instead of above it.
    const qreal top = std::max<qreal>(0, (rect.height() - (line.isValid() ? line.height() : 0)) / 2);
    painter.save();
    painter.setPen(QColor(palette::TEXT));
    // Intersecting keeps a clip the caller has already set, which a plain clip would replace.
    painter.setClipRect(rect, Qt::IntersectClip);
    layout.draw(&painter, QPointF(rect.x(), rect.y() + top));
    painter.restore();
}

void draw_selection_box(QPainter& painter, const QRect& box, bool selected) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset is half the pen width of 1.5, so the whole outline stays inside the box.
    const QRectF frame = QRectF(box).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(QColor(selected ? palette::ACCENT : palette::TEXT_DIM), 1.5));
    painter.setBrush(QColor(selected ? QLatin1StringView(palette::ACCENT) : QLatin1StringView("#10131B")));
    painter.drawRoundedRect(frame, 4, 4);
    if (selected) {
        QPen check(Qt::white, 2.2);
        check.setCapStyle(Qt::RoundCap);
        check.setJoinStyle(Qt::RoundJoin);
        painter.setPen(check);
        painter.setBrush(Qt::NoBrush);
        const qreal left = box.x();
        const qreal top = box.y();
        // Added up by hand because QRect::right() and bottom() lie one pixel short of the true
        // edge.
        const qreal right = box.x() + box.width();
        const qreal bottom = box.y() + box.height();
        const qreal centre_y = top + box.height() / 2.0;
        // In a box of 18 pixels at the origin the tick runs from (4, 9.5) down to (7.5, 14) and up
        // to (14.5, 4).
        const QPointF points[] = {{left + 4, centre_y + 0.5}, {left + 7.5, bottom - 4}, {right - 3.5, top + 4}};
        painter.drawPolyline(points, 3);
    }
    painter.restore();
}

void draw_type_icon(QPainter& painter, const QRect& rect, const QString& content_type) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor tile(palette::ACCENT);
    tile.setAlpha(34);
    painter.setBrush(tile);
    painter.drawRoundedRect(rect, 6, 6);
    // The text glyph is rendered one pixel larger than the others; the same number serves below to
    // centre it on the tile.
    const int render = content_type == QStringLiteral("text") ? 20 : 19;
    const QPixmap glyph = item_icon_pixmap(type_glyph_name(content_type), type_glyph_color(content_type),
                                           QStringLiteral("#FFFFFF"), 24, render, false);
    painter.drawPixmap(rect.x() + (rect.width() - render) / 2, rect.y() + (rect.height() - render) / 2, glyph);
    painter.restore();
}

QPixmap item_icon_pixmap(const QString& name, const QString& color, const QString& active_color,
                         int icon_size, int render_size, bool active) {
    // Pixmaps must go before the application object does.
    static QHash<QString, QPixmap>* made = [] {
        // The static initialiser runs once, so the routine is registered a single time however
        // many icons are made.
        qAddPostRoutine([] { item_icon_pixmaps_made()->clear(); });
        return item_icon_pixmaps_made();
    }();
    // Each argument that alters the picture is part of the key, or two icons would share one
    // pixmap. The link icon of draw_type_icon() has the key "link|#7FC8FF|#FFFFFF|24|19|n".
    const QString key = name + QLatin1Char('|') + color + QLatin1Char('|') + active_color + QLatin1Char('|') +
                        QString::number(icon_size) + QLatin1Char('|') + QString::number(render_size) +
                        (active ? QStringLiteral("|a") : QStringLiteral("|n"));
    const auto it = made->constFind(key);
    if (it != made->constEnd())
        return *it;
    const QIcon icon = ui_icon(name, color, active_color, QStringLiteral("#555A70"), icon_size);
    const QPixmap pixmap = icon.pixmap(QSize(render_size, render_size), active ? QIcon::Active : QIcon::Normal);
    // Entries stay until the application ends, so callers should pass a small, fixed set of
    // colours and sizes.
    made->insert(key, pixmap);
    return pixmap;
}

}  // namespace quarlo::items
