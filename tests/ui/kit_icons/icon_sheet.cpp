// Renders every icon name at 16, 24 and 48 px into one PNG, each drawing on its own square so
// that anything outside the box or clipped by it shows. Usage: icon_sheet <out.png>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "icon_names.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"

using namespace quarlo;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: icon_sheet <out.png>\n");
        return 2;
    }
    // The extra name is not in the list, so the last cell shows the drawing used for unknown
    // names.
    const QStringList names = test::icon_names() << QStringLiteral("(unknown)");
    const QList<int> sizes{16, 24, 48};
    constexpr int label_width = 120;
    // Label, three boxes and a 12 px gap after each box: 120 + 16 + 24 + 48 + 48 = 256 px.
    constexpr int cell_width = label_width + 16 + 24 + 48 + 4 * 12;
    constexpr int cell_height = 64;
    constexpr int columns = 3;
    // Rounds up so a partly filled last row still gets space: 55 names in 3 columns give 57 / 3 =
    // 19 rows.
    const int rows = int((names.size() + columns - 1) / columns);

    QImage sheet(columns * cell_width, rows * cell_height, QImage::Format_ARGB32);
    sheet.fill(QColor(palette::BG));
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    for (int i = 0; i < names.size(); ++i) {
        const QPoint cell((i % columns) * cell_width, (i / columns) * cell_height);
        p.setPen(QColor(palette::TEXT));
        p.drawText(QRect(cell + QPoint(8, 0), QSize(label_width - 8, cell_height)),
                   Qt::AlignVCenter | Qt::AlignLeft, names[i]);
        int x = cell.x() + label_width;
        for (int size : sizes) {
            // Centres each box in the 64 px row, with 24, 20 and 8 px above the three sizes.
            const QRect box(x, cell.y() + (cell_height - size) / 2, size, size);
            p.fillRect(box, QColor(palette::BG_CARD));
            const QString ink = QStringLiteral("#F2F3F7");
            p.drawPixmap(box.topLeft(), ui_icon(names[i], ink, ink, ink, size).pixmap(size));
            x += size + 12;
        }
    }
    // Finishes painting before the image is read for saving.
    p.end();
    // No format is passed, so Qt picks it from the suffix of the path.
    if (!sheet.save(app.arguments()[1])) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(app.arguments()[1]));
        return 1;
    }
    return 0;
}
