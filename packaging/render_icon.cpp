// Renders the brand icon at the sizes of the desktop's icon theme:
// render_icon <icon.svg> <output prefix> <size>... writes "<prefix>-<size>.png" for each size.

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// No application object: painting into an image needs no display, and the icon holds no text.
int main(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.size() < 4) {
        std::fputs("usage: render_icon <icon.svg> <output prefix> <size>...\n", stderr);
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read %s\n", qUtf8Printable(args.at(1)));
        return 1;
    }
    for (const QString& size_text : args.mid(3)) {
        bool ok = false;
        const int size = size_text.toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "render_icon: bad size %s\n", qUtf8Printable(size_text));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        const QString path = args.at(2) + QLatin1Char('-') + size_text + QStringLiteral(".png");
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qUtf8Printable(path));
            return 1;
        }
    }
    return 0;
}
