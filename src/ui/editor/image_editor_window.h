#pragma once
// The image editor's window as the item views open it: built on an image item's bytes, a
// top-level window that deletes itself when closed and shows the image. Construction fails
// when the bytes hold no image.

#include <QByteArray>
#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <QSize>

#include <optional>

namespace quarlo {

class ImageEditorWindow : public QMainWindow {
    Q_OBJECT

public:
    /// The window's key for size memory and for the entry point's reminder gate.
    static inline const QString WINDOW_KEY = QStringLiteral("ImageEditorWindow");
    static constexpr char LOAD_FAILED[] = "ImageEditorWindow: could not load image from source.";

    /// Throws std::runtime_error(LOAD_FAILED) when nothing decodes. Not shown until the
    /// caller shows it.
    explicit ImageEditorWindow(const QByteArray& source, QWidget* parent = nullptr);

    const QImage& image() const { return image_; }

    /// Qt's reader, then the bytes as a bare device-independent bitmap; null when neither
    /// decodes.
    static QImage load_image(const QByteArray& source);
    /// A bare device-independent bitmap with the 14-byte file header of a BMP file before it;
    /// nullopt when the header is not one a bitmap can have or the data is too short.
    static std::optional<QByteArray> wrap_dib_as_bmp(const QByteArray& raw);
    /// 820 x 620, reduced to the area less 32 x 48 px, never below 480 x 420.
    static QSize minimum_size_for(const std::optional<QRect>& available);
    /// The first size: the image with room for the window's bars, within 85 % of the area.
    static QSize fitted_size_for(const QSize& image, const std::optional<QRect>& available);

private:
    QImage image_;
};

}  // namespace quarlo
