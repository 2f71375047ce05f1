#pragma once
// The file formats the editor's Save As offers, how a chosen name and filter become the file
// written, and the writing itself.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class QImage;

namespace quarlo::editor {

struct SaveFormat {
    QString id;
    /// The name of Qt's image writer.
    QByteArray writer_format;
    /// Suffixes with their dot, lower case; the first is the default.
    QStringList extensions;
    QString filter_key;
    /// The English filter, used when the key has no translation.
    QString fallback_filter;
    std::optional<int> quality;

    QString default_extension() const { return extensions.first(); }
    bool operator==(const SaveFormat& other) const { return id == other.id; }
};

/// Qt's PNG writer takes this quality as the fastest compression: still lossless, about a
/// seventh larger than at its default and six times faster, so a 4K image is written well
/// within a second on the interface thread.
inline constexpr int FAST_PNG_QUALITY = 80;

/// PNG, JPEG, BMP, WebP and TIFF, in the order of the file dialog's filters.
extern const std::array<SaveFormat, 5> SAVE_FORMATS;

/// The formats whose writer (or one of whose suffixes) is among `writer_names`, in table order.
QList<SaveFormat> supported_save_formats(const QList<QByteArray>& writer_names);
/// The same for the writers this Qt offers.
QList<SaveFormat> supported_save_formats();

QString save_filter_text(const SaveFormat& format);
/// The filter texts of the supported formats joined by ";;".
QString save_filter_string();
/// The format among `offered` that owns the suffix (with its dot, any case).
std::optional<SaveFormat> save_format_from_suffix(const QString& suffix,
                                                  const QList<SaveFormat>& offered);
std::optional<SaveFormat> save_format_from_suffix(const QString& suffix);
/// The format among `offered` whose translated or English filter text is `filter`.
std::optional<SaveFormat> save_format_from_filter(const QString& filter,
                                                  const QList<SaveFormat>& offered);
std::optional<SaveFormat> save_format_from_filter(const QString& filter);

struct SaveTarget {
    QString path;
    /// None only when no format can be written at all.
    std::optional<SaveFormat> format;
};

/// The file to write and its format: the format of the path's suffix, else of the filter,
/// else the first offered. A name without suffix gets the format's default extension, and so
/// does one whose suffix belongs to another image format (`image_suffixes`, without dots,
/// lower case), so that no file carries the suffix of a format it is not in. Other suffixes
/// stay.
SaveTarget normalize_save_target(const QString& path, const QString& filter,
                                 const QList<SaveFormat>& offered,
                                 const QSet<QString>& image_suffixes);
/// The same with the formats this Qt writes and the image formats it knows.
SaveTarget normalize_save_target(const QString& path, const QString& filter = {});

/// The image drawn over opaque white, in 32-bit RGB; null when it cannot be allocated.
QImage flatten_on_white(const QImage& image);
/// Writes the image to a temporary file beside `path` and renames it over `path` once the
/// writer has succeeded, so a refused or failed write leaves an existing file as it was.
/// JPEG gets images with alpha flattened on white first.
bool save_image_with_format(const QImage& image, const QString& path, const SaveFormat& format);

}  // namespace quarlo::editor
