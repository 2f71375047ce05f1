/*
 * Draws small line pictograms by name into transparent pixmaps. draw_icon_pixmap scales a painter
 * from a 24 x 24 grid to the wanted size, wraps it in a Sketch and passes that to the function the
 * table holds for the name, or to the fallback circle. The drawings therefore deal only in grid
 * coordinates; colour, pen and scale come from the painter they share. Its brush is normally
 * empty, and the helpers that fill set one and put the old state back.
 */
#include "ui/kit/icon_drawing.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace quarlo {

namespace {

// A double, so that size / GRID is no integer division: size 16 gives a scale of 0.667, not 0.
constexpr double GRID = 24.0;
// In grid units, so strokes grow with the icon: 1.8 px at size 24, 3.6 px at size 48.
constexpr double PEN_WIDTH = 1.8;

using Points = std::initializer_list<QPointF>;

// The drawing vocabulary of the icon table, in grid units.
class Sketch {
public:
    Sketch(QPainter& painter, const QColor& color) : p_(painter), color_(color) {}

    void rounded(double x, double y, double w, double h, double radius) {
        p_.drawRoundedRect(QRectF(x, y, w, h), radius, radius);
    }
    void rect(double x, double y, double w, double h) { p_.drawRect(QRectF(x, y, w, h)); }
    /// A circle or ellipse filling the box.
    void ellipse(double x, double y, double w, double h) { p_.drawEllipse(QRectF(x, y, w, h)); }
    void lines(Points points) { p_.drawPolyline(QPolygonF(QList<QPointF>(points))); }
    // drawPolygon joins the last point to the first, so the start is not repeated. It fills with
    // the current brush, which filled_outline relies on.
    void outline(Points points) { p_.drawPolygon(QPolygonF(QList<QPointF>(points))); }
    void point(double x, double y) { p_.drawPoint(QPointF(x, y)); }
    // start and span are in degrees, counterclockwise from three o'clock; Qt wants sixteenths of a
    // degree. A start of -90 and a span of 205 become -1440 and 3280.
    void arc(double x, double y, double w, double h, double start, double span) {
        p_.drawArc(QRectF(x, y, w, h), qRound(start * 16), qRound(span * 16));
    }
    void path(const QPainterPath& path) { p_.drawPath(path); }

    void filled_outline(Points points) {
        p_.save();
        p_.setBrush(color_);
        outline(points);
        p_.restore();
    }
    /// A filled dot without outline.
    void dot(double cx, double cy, double radius) {
        // Pen and brush are put back afterwards, so that the next stroke of the same drawing is
        // again an unfilled line.
        p_.save();
        p_.setPen(Qt::NoPen);
        p_.setBrush(color_);
        p_.drawEllipse(QPointF(cx, cy), radius, radius);
        p_.restore();
    }
    /// A filled square without outline.
    void block(double x, double y, double side) {
        p_.save();
        p_.setPen(Qt::NoPen);
        p_.setBrush(color_);
        rect(x, y, side, side);
        p_.restore();
    }
    /// The closed outline of an n-pointed star, its first point straight up.
    void star(int points, double cx, double cy, double outer, double inner) {
        QPolygonF polygon;
        // Outer and inner corners alternate, so n points take 2n corners, 180 / n degrees apart.
        // For star(5, 12, 12, 9, 4.2) corner 0 lies at -90 degrees, which is (12, 3) because y
        // grows downwards, and corner 1 at -54 degrees on the inner radius.
        for (int i = 0; i < 2 * points; ++i) {
            const double radius = i % 2 == 0 ? outer : inner;
            const double angle = (-90.0 + i * 180.0 / points) * std::numbers::pi / 180.0;
            polygon << QPointF(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
        }
        p_.drawPolygon(polygon);
    }
    /// Rotates what follows about the grid's centre.
    void rotate_about_centre(double degrees) {
        // The last call acts on the coordinates first: the centre (12, 12) moves to the origin, is
        // turned there and moves back. Nothing here undoes the turn, which is why each icon needs
        // a painter of its own.
        p_.translate(GRID / 2, GRID / 2);
        p_.rotate(degrees);
        p_.translate(-GRID / 2, -GRID / 2);
    }

private:
    QPainter& p_;
    QColor color_;
};

// A QPainterPath begins at (0, 0), so without the moveTo a curve would start in the grid's corner.
QPainterPath curve_from(QPointF start) {
    QPainterPath path;
    path.moveTo(start);
    return path;
}

void pin_outline(Sketch& s, bool filled) {
    s.rotate_about_centre(-35);
    // The array behind an initializer_list lives as long as this variable, so it may be passed
    // down but not kept after the function returns.
    const Points shape{{8, 5},   {16, 5},  {15, 10}, {18, 13}, {13, 13},
                       {13, 20}, {11, 20}, {11, 13}, {6, 13},  {9, 10}};
    if (filled)
        s.filled_outline(shape);
    else
        s.outline(shape);
}

// The shackle is the upper half of an ellipse in a box 11 high from y 4, so its legs end at y 9.5,
// where the stroke meets the body's top edge at 10. "lock" centres it at x 8 to 16; "unlock"
// shifts it to 11 to 18, flush with the body's right side.
void lock_body(Sketch& s, double shackle_x, double shackle_w) {
    s.rounded(6, 10, 12, 10, 2);
    s.arc(shackle_x, 4, shackle_w, 11, 0, 180);
    s.ellipse(11, 14, 2, 2);
}

// The lids are two curves sharing their corners. Control points at y 5.5 lift the upper one only
// to (12 + 3 x 5.5 + 3 x 5.5 + 12) / 8 = 7.125 in the middle; the lower one reaches 16.875, so the
// circle from 9 to 15 fits between.
void eye_outline(Sketch& s) {
    QPainterPath eye = curve_from({3.5, 12});
    eye.cubicTo(7, 5.5, 17, 5.5, 20.5, 12);
    eye.cubicTo(17, 18.5, 7, 18.5, 3.5, 12);
    eye.closeSubpath();
    s.path(eye);
    s.ellipse(9, 9, 6, 6);
}

using Drawing = void (*)(Sketch&);

// Built on the first call and kept until the program ends. The lambdas must not capture anything,
// or they would not convert to the plain function pointer Drawing.
const QHash<QString, Drawing>& drawings() {
    static const QHash<QString, Drawing> table{
        {QStringLiteral("text"),
         [](Sketch& s) {
             s.rounded(6.5, 3.5, 11, 17, 1.4);
             s.lines({{9.2, 8.8}, {14.8, 8.8}});
             s.lines({{9.2, 12.2}, {14.8, 12.2}});
             s.lines({{9.2, 15.6}, {13.2, 15.6}});
         }},
        {QStringLiteral("link"),
         [](Sketch& s) {
             s.rounded(3.5, 7, 10.5, 7, 3.5);
             s.rounded(10, 10, 10.5, 7, 3.5);
             s.lines({{9, 12}, {15, 12}});
         }},
        {QStringLiteral("image"),
         [](Sketch& s) {
             s.rounded(3.5, 4.5, 17, 15, 2);
             s.ellipse(14.5, 7, 3, 3);
             s.lines({{6, 17}, {10, 11.5}, {14, 16}, {17, 13}});
         }},
        {QStringLiteral("pixelate"),
         [](Sketch& s) {
             for (double x : {5, 10, 15})
                 for (double y : {5, 10, 15})
                     s.block(x, y, 4);
         }},
        {QStringLiteral("folder"),
         [](Sketch& s) {
             s.outline({{3.5, 7}, {10, 7}, {12.5, 9.5}, {20.5, 9.5}, {20.5, 19}, {3.5, 19}});
             s.lines({{3.5, 10.5}, {20.5, 10.5}});
         }},
        {QStringLiteral("file"),
         [](Sketch& s) {
             s.outline({{6, 3.5}, {14.5, 3.5}, {19, 8}, {19, 20.5}, {6, 20.5}});
             s.lines({{14.5, 3.5}, {14.5, 8}, {19, 8}});
             s.lines({{9, 12}, {16, 12}});
             s.lines({{9, 15.5}, {16, 15.5}});
         }},
        {QStringLiteral("browser_window"),
         [](Sketch& s) {
             s.rounded(3.5, 4.5, 17, 15, 2);
             s.lines({{3.5, 9}, {20.5, 9}});
             for (double x : {6.5, 9.5, 12.5})
                 s.dot(x, 6.8, 0.75);
         }},
        {QStringLiteral("x_social"),
         [](Sketch& s) {
             s.lines({{5.5, 4.5}, {18.5, 19.5}});
             s.lines({{18.5, 4.5}, {5.5, 19.5}});
         }},
        {QStringLiteral("at"),
         [](Sketch& s) {
             s.ellipse(4.5, 4.5, 15, 15);
             s.ellipse(8.5, 8.5, 7, 7);
             s.lines({{15.5, 9}, {15.5, 15.5}});
             // Centred on (15, 12) with radius 3.5: it starts at the bottom, (15, 15.5), runs up
             // the right side and stops at 115 degrees, just past the top.
             s.arc(11.5, 8.5, 7, 7, -90, 205);
         }},
        {QStringLiteral("add"),
         [](Sketch& s) {
             s.lines({{6, 12}, {18, 12}});
             s.lines({{12, 6}, {12, 18}});
         }},
        {QStringLiteral("more"),
         [](Sketch& s) {
             for (double x : {6, 12, 18})
                 s.dot(x, 12, 1.35);
         }},
        {QStringLiteral("close"),
         [](Sketch& s) {
             s.lines({{7, 7}, {17, 17}});
             s.lines({{17, 7}, {7, 17}});
         }},
        {QStringLiteral("search"),
         [](Sketch& s) {
             s.ellipse(4.5, 4.5, 10.5, 10.5);
             s.lines({{14, 14}, {19.5, 19.5}});
         }},
        {QStringLiteral("group"),
         [](Sketch& s) {
             for (double x : {5, 13})
                 for (double y : {5, 13})
                     s.rounded(x, y, 6, 6, 1.2);
         }},
        {QStringLiteral("info"),
         [](Sketch& s) {
             s.ellipse(3.5, 3.5, 17, 17);
             s.point(12, 8);
             s.lines({{12, 11}, {12, 16.5}});
         }},
        {QStringLiteral("heart"),
         [](Sketch& s) {
             // Starts at the lower tip, climbs the left lobe to the notch at (12, 7) and comes
             // down the right. The control points mirror each other about x 12 (4 and 20, 9 and
             // 15), so a change on one side needs its twin.
             QPainterPath heart = curve_from({12, 19});
             heart.cubicTo(10, 17, 4, 13, 4, 8.5);
             heart.cubicTo(4, 4.5, 9, 3.5, 12, 7);
             heart.cubicTo(15, 3.5, 20, 4.5, 20, 8.5);
             heart.cubicTo(20, 13, 14, 17, 12, 19);
             heart.closeSubpath();
             s.path(heart);
         }},
        {QStringLiteral("settings"),
         [](Sketch& s) {
             s.star(8, 12, 12, 9, 7.1);
             s.ellipse(9, 9, 6, 6);
         }},
        {QStringLiteral("sliders"),
         [](Sketch& s) {
             // y has to be a double: an int variable inside the braced points would be a narrowing
             // conversion, which does not compile.
             for (double y : {7, 12, 17})
                 s.lines({{4, y}, {20, y}});
             // Each knob is centred on its line, here at y 5 + 4 / 2 = 7. Knobs are unfilled, so
             // the line shows through.
             s.ellipse(7, 5, 4, 4);
             s.ellipse(14, 10, 4, 4);
             s.ellipse(9, 15, 4, 4);
         }},
        {QStringLiteral("bookmark_add"),
         [](Sketch& s) {
             s.outline({{7, 4}, {17, 4}, {17, 20}, {12, 16.5}, {7, 20}});
             s.lines({{9.5, 10}, {14.5, 10}});
             s.lines({{12, 7.5}, {12, 12.5}});
         }},
        {QStringLiteral("trash"),
         [](Sketch& s) {
             s.lines({{5, 7}, {19, 7}});
             s.lines({{9, 4.5}, {15, 4.5}});
             s.rounded(7, 7, 10, 13, 1.5);
             s.lines({{10, 10}, {10, 17}});
             s.lines({{14, 10}, {14, 17}});
         }},
        {QStringLiteral("star"), [](Sketch& s) { s.star(5, 12, 12, 9, 4.2); }},
        {QStringLiteral("pin"), [](Sketch& s) { pin_outline(s, false); }},
        {QStringLiteral("pin_filled"), [](Sketch& s) { pin_outline(s, true); }},
        {QStringLiteral("copy"),
         [](Sketch& s) {
             s.rounded(7.5, 7.5, 11.5, 12, 1.5);
             s.rounded(4.5, 4.5, 11.5, 12, 1.5);
         }},
        {QStringLiteral("edit"),
         [](Sketch& s) {
             // The two long edges run parallel at 45 degrees, each 10.5 units across and 10.5 up,
             // and bend in to the tip at (5, 19). The last stroke joins them 1.7 units below the
             // upper end.
             s.lines({{5, 19}, {8.5, 18.2}, {19, 7.7}});
             s.lines({{16.3, 5}, {19, 7.7}});
             s.lines({{16.3, 5}, {5.8, 15.5}, {5, 19}});
             s.lines({{14.6, 6.7}, {17.3, 9.4}});
         }},
        {QStringLiteral("palette"),
         [](Sketch& s) {
             s.ellipse(3.5, 4, 17, 15.5);
             s.dot(8, 8, 1.1);
             s.dot(12, 6.8, 1.1);
             s.dot(16, 8.5, 1.1);
             s.ellipse(13.5, 13, 5.5, 4.5);
         }},
        {QStringLiteral("font_size"),
         [](Sketch& s) {
             s.lines({{5, 18.5}, {9, 5.5}, {13, 18.5}});
             s.lines({{6.5, 13.5}, {11.5, 13.5}});
             s.lines({{14.5, 18.5}, {17, 10.5}, {19.5, 18.5}});
             s.lines({{15.5, 15.5}, {18.5, 15.5}});
         }},
        {QStringLiteral("crop"),
         [](Sketch& s) {
             s.lines({{7, 4}, {7, 17}, {20, 17}});
             s.lines({{4, 7}, {17, 7}, {17, 20}});
         }},
        {QStringLiteral("arrow"),
         [](Sketch& s) {
             s.lines({{5, 18.5}, {18.5, 5}});
             s.lines({{11.5, 5}, {18.5, 5}, {18.5, 12}});
         }},
        {QStringLiteral("highlight"),
         [](Sketch& s) {
             s.outline({{7, 16.5}, {13.8, 5.5}, {18.2, 8.2}, {11.4, 19.2}});
             s.lines({{5, 20}, {18, 20}});
         }},
        {QStringLiteral("brush"),
         [](Sketch& s) {
             s.lines({{10, 15}, {18.5, 6.5}});
             s.lines({{13, 18}, {21, 10}});
             QPainterPath tip = curve_from({10, 15});
             tip.cubicTo(5, 14, 4.5, 18, 3.5, 20);
             tip.cubicTo(7.5, 20, 11.5, 20, 13, 18);
             s.path(tip);
         }},
        {QStringLiteral("undo"),
         [](Sketch& s) {
             s.lines({{4.5, 11.5}, {9.5, 6.5}});
             s.lines({{4.5, 11.5}, {9.5, 16.5}});
             QPainterPath sweep = curve_from({5, 11.5});
             sweep.cubicTo(9, 7.5, 15.5, 7.5, 18.5, 11);
             sweep.cubicTo(21, 14, 19.5, 18, 16, 19.5);
             s.path(sweep);
         }},
        {QStringLiteral("redo"),
         [](Sketch& s) {
             QPainterPath sweep = curve_from({17, 8});
             sweep.cubicTo(14, 4.5, 5.5, 5.5, 5, 12);
             sweep.cubicTo(4.5, 16, 7.5, 18.5, 11, 19);
             s.path(sweep);
             s.lines({{17, 8}, {16.5, 13}});
             s.lines({{17, 8}, {12, 8.5}});
         }},
        {QStringLiteral("rectangle"), [](Sketch& s) { s.rounded(4.5, 6, 15, 12, 1.5); }},
        {QStringLiteral("ellipse"), [](Sketch& s) { s.ellipse(4.5, 5, 15, 14); }},
        {QStringLiteral("line"),
         [](Sketch& s) {
             s.lines({{5, 18}, {19, 6}});
         }},
        {QStringLiteral("blur"),
         [](Sketch& s) {
             for (double y : {7, 12, 17})
                 s.lines({{5, y}, {19, y}});
         }},
        {QStringLiteral("eraser"),
         [](Sketch& s) {
             s.outline({{6, 16}, {13, 6}, {19, 11}, {12, 20}, {7, 20}});
         }},
        {QStringLiteral("rotate"),
         [](Sketch& s) {
             // Runs counterclockwise from 40 to 315 degrees, which leaves 85 degrees open on the
             // right.
             s.arc(4, 4, 16, 16, 40, 275);
             s.lines({{17, 4}, {20, 8}});
             s.lines({{17, 4}, {13, 6}});
         }},
        {QStringLiteral("flip"),
         [](Sketch& s) {
             s.lines({{12, 3}, {12, 21}});
             s.outline({{4, 12}, {10, 6}, {10, 18}});
             s.outline({{20, 12}, {14, 6}, {14, 18}});
         }},
        {QStringLiteral("save"),
         [](Sketch& s) {
             s.outline({{4.5, 4}, {15.5, 4}, {19.5, 8}, {19.5, 20}, {4.5, 20}});
             s.rect(7.5, 4, 8, 6);
             s.rounded(7.5, 13, 9, 7, 1.2);
             s.ellipse(10.5, 15, 3, 3);
         }},
        {QStringLiteral("lock"), [](Sketch& s) { lock_body(s, 8, 8); }},
        {QStringLiteral("unlock"), [](Sketch& s) { lock_body(s, 11, 7); }},
        {QStringLiteral("eye"), [](Sketch& s) { eye_outline(s); }},
        {QStringLiteral("eye_off"),
         [](Sketch& s) {
             eye_outline(s);
             s.lines({{5, 5}, {19, 19}});
         }},
        {QStringLiteral("previous"),
         [](Sketch& s) {
             s.lines({{17, 5}, {10, 12}, {17, 19}});
             s.lines({{7, 5}, {7, 19}});
         }},
        {QStringLiteral("skip"),
         [](Sketch& s) {
             s.lines({{7, 5}, {14, 12}, {7, 19}});
             s.lines({{17, 5}, {17, 19}});
         }},
        {QStringLiteral("stack"),
         [](Sketch& s) {
             // The squares are unfilled, so their order does not matter. The last one ends at 10.5
             // + 12.5 = 23, and half the pen width takes it to 23.9, just inside the grid's 24.
             for (double at : {4.5, 7.5, 10.5})
                 s.rounded(at, at, 12.5, 12.5, 1.5);
         }},
        {QStringLiteral("share"),
         [](Sketch& s) {
             s.ellipse(4, 10, 4, 4);
             s.ellipse(16, 4, 4, 4);
             s.ellipse(16, 16, 4, 4);
             // The lines stop at the rims, since unfilled circles would show them inside: (7.5,
             // 11) is 1.8 from the centre (6, 12) of a circle of radius 2, so the strokes overlap.
             s.lines({{7.5, 11}, {16.5, 7}});
             s.lines({{7.5, 13}, {16.5, 17}});
         }},
        {QStringLiteral("chevron_right"),
         [](Sketch& s) {
             s.lines({{8.5, 5.5}, {15, 12}, {8.5, 18.5}});
         }},
        {QStringLiteral("chevron_down"),
         [](Sketch& s) {
             s.lines({{5.5, 8.5}, {12, 15}, {18.5, 8.5}});
         }},
        {QStringLiteral("shield"),
         [](Sketch& s) {
             QPainterPath shield = curve_from({12, 3.5});
             shield.lineTo(19, 6.5);
             shield.lineTo(18, 14);
             shield.cubicTo(17.2, 18, 14.5, 20, 12, 21);
             shield.cubicTo(9.5, 20, 6.8, 18, 6, 14);
             shield.lineTo(5, 6.5);
             // Draws the last side as well, from (5, 6.5) back to the top at (12, 3.5).
             shield.closeSubpath();
             s.path(shield);
         }},
        {QStringLiteral("database"),
         [](Sketch& s) {
             s.ellipse(5, 4, 14, 5);
             // Half a turn from 180 degrees is the lower half of the ellipse. Its ends lie at the
             // box's mid height, 8 + 2.5 = 10.5, on the side walls that run from y 6.5 to 15.5.
             s.arc(5, 8, 14, 5, 180, 180);
             s.arc(5, 13, 14, 5, 180, 180);
             s.arc(5, 13, 14, 6, 180, 180);
             s.lines({{5, 6.5}, {5, 15.5}});
             s.lines({{19, 6.5}, {19, 15.5}});
         }},
        {QStringLiteral("tag"),
         [](Sketch& s) {
             s.outline({{4, 6}, {12.5, 6}, {20, 13.5}, {13.5, 20}, {4, 10.5}});
             s.ellipse(7, 8.2, 2.4, 2.4);
         }},
    };
    return table;
}

// Has the signature of a Drawing, so that it can serve as the default of the table lookup.
void draw_fallback(Sketch& s) {
    s.ellipse(6, 6, 12, 12);
}

}  // namespace

QPixmap draw_icon_pixmap(const QString& name, const QColor& color, int size) {
    // Leaves before a painter is opened, which would fail on a pixmap without area.
    if (size <= 0)
        return {};
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / GRID, size / GRID);
    painter.setPen(QPen(color, PEN_WIDTH, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    Sketch sketch(painter, color);
    // An unknown name yields the fallback's address, so the pointer called here is never null.
    drawings().value(name, &draw_fallback)(sketch);
    return pixmap;
}

}  // namespace quarlo
