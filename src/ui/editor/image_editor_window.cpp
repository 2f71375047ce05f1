#include "ui/editor/image_editor_window.h"

#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QScreen>
#include <QScrollArea>
#include <QtEndian>

#include <algorithm>
#include <exception>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcEditorWindow, "image_editor")

namespace quarlo {
namespace {

constexpr int EDITOR_MIN_WIDTH = 820;
constexpr int EDITOR_MIN_HEIGHT = 620;

quint32 dib_u32(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 dib_u16(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint16>(data.constData() + at);
}

QImage read_with_qt(const QByteArray& bytes, const char* format = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.read();
}

std::optional<QRect> primary_area() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return std::nullopt;
}

QString window_title() {
    const QString key = QStringLiteral("image_editor.window_title");
    try {
        return i18n::get(key);
    } catch (const std::exception&) {
        // Opened before the program set up its translations: English.
        try {
            i18n::init(paths::locale_dir(), QStringLiteral("en"));
            return i18n::get(key);
        } catch (const std::exception& e) {
            qCWarning(lcEditorWindow, "Translations unavailable: %s", e.what());
            return key;
        }
    }
}

}  // namespace

std::optional<QByteArray> ImageEditorWindow::wrap_dib_as_bmp(const QByteArray& raw) {
    if (raw.size() < 4)
        return std::nullopt;
    const quint32 header = dib_u32(raw, 0);
    static constexpr quint32 HEADER_SIZES[] = {12, 40, 52, 56, 108, 124};
    if (std::find(std::begin(HEADER_SIZES), std::end(HEADER_SIZES), header) == std::end(HEADER_SIZES) ||
        header > quint32(raw.size()))
        return std::nullopt;
    qint64 masks = 0;
    qint64 table = 0;
    if (header == 12) {
        const quint32 bits = dib_u16(raw, 10);
        table = bits <= 8 ? (qint64(1) << bits) * 3 : 0;
    } else {
        const quint32 bits = dib_u16(raw, 14);
        const quint32 compression = dib_u32(raw, 16);
        const quint32 used = dib_u32(raw, 32);
        const qint64 entries = used != 0 ? qint64(used) : (bits <= 8 ? qint64(1) << bits : 0);
        table = entries * 4;
        if (header == 40 && compression == 3)
            masks = 12;
        else if (header == 40 && compression == 6)
            masks = 16;
    }
    const qint64 offset = 14 + qint64(header) + masks + table;
    if (offset - 14 > raw.size())
        return std::nullopt;
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + raw.size()), file.data() + 2);
    qToLittleEndian<quint32>(quint32(offset), file.data() + 10);
    return file + raw;
}

QImage ImageEditorWindow::load_image(const QByteArray& source) {
    if (source.isEmpty())
        return {};
    if (QImage image = read_with_qt(source); !image.isNull())
        return image;
    if (const std::optional<QByteArray> bmp = wrap_dib_as_bmp(source)) {
        QImage image = read_with_qt(*bmp, "BMP");
        if (!image.isNull())
            return image.convertToFormat(QImage::Format_RGBA8888);
    }
    qCDebug(lcEditorWindow, "Image codec fallback found no image.");
    return {};
}

QSize ImageEditorWindow::minimum_size_for(const std::optional<QRect>& available) {
    if (!available)
        return {EDITOR_MIN_WIDTH, EDITOR_MIN_HEIGHT};
    return {std::min(EDITOR_MIN_WIDTH, std::max(480, available->width() - 32)),
            std::min(EDITOR_MIN_HEIGHT, std::max(420, available->height() - 48))};
}

QSize ImageEditorWindow::fitted_size_for(const QSize& image, const std::optional<QRect>& available) {
    const QSize minimum = minimum_size_for(available);
    if (!available)
        return minimum;
    const int w = available->width();
    const int h = available->height();
    const int width = std::min(std::max(std::min(image.width() + 24, int(0.85 * w)), minimum.width()),
                               std::max(480, w - 32));
    const int height = std::min(std::max(std::min(image.height() + 120, int(0.85 * h)), minimum.height()),
                                std::max(420, h - 48));
    return {width, height};
}

ImageEditorWindow::ImageEditorWindow(const QByteArray& source, QWidget* parent)
    : QMainWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("geometryKey", WINDOW_KEY);
    image_ = load_image(source);
    if (image_.isNull())
        throw std::runtime_error(LOAD_FAILED);

    setWindowTitle(window_title());
    const std::optional<QRect> area = primary_area();
    setMinimumSize(minimum_size_for(area));
    if (const QString icon = paths::icon_window(); QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    setStyleSheet(QStringLiteral("QMainWindow { background: %1; }").arg(palette::BG));

    auto* view = new QScrollArea(this);
    view->setObjectName(QStringLiteral("imageEditorView"));
    view->setAlignment(Qt::AlignCenter);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
                            .arg(palette::BG) +
                        styles::scrollbar_style());
    auto* picture = new QLabel(view);
    picture->setObjectName(QStringLiteral("imageEditorImage"));
    // Painted on a copy in a drawable format: Qt paints nothing from 8-bit palette images.
    picture->setPixmap(QPixmap::fromImage(image_.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
    view->setWidget(picture);
    setCentralWidget(view);
    resize(fitted_size_for(image_.size(), area));
}

}  // namespace quarlo
