/*
 * Works out which image formats this Qt can write, matches file names and dialog filters to them,
 * and writes the image to disk. A path and filter go through normalize_save_target, which settles
 * on one entry of SAVE_FORMATS and, where needed, lengthens the name; save_image_with_format then
 * takes that path and format. Functions without a list argument ask Qt for its formats on each
 * call and pass them to the overload that does the work. No state is kept between calls; the
 * constant table is the one thing they share.
 */
#include "ui/editor/save_formats.h"

#include "ui/editor/editor_texts.h"
#include "utils/session_umask.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace quarlo::editor {

using namespace Qt::Literals::StringLiterals;

// Order counts: the supported list keeps it, and its first entry is the fallback of
// normalize_save_target, so PNG wins whenever it can be written. Extensions need their dot and
// lower case, because lookups compare lower-cased text and other code strips the first character.
// An entry without a quality leaves the writer at its default.
const std::array<SaveFormat, 5> SAVE_FORMATS = {{
    {u"png"_s, "png", {u".png"_s}, u"image_editor.save_filters.png"_s, u"PNG Image (*.png)"_s,
     FAST_PNG_QUALITY},
    {u"jpeg"_s, "jpg", {u".jpg"_s, u".jpeg"_s}, u"image_editor.save_filters.jpeg"_s,
     u"JPEG Image (*.jpg *.jpeg)"_s, 95},
    {u"bmp"_s, "bmp", {u".bmp"_s}, u"image_editor.save_filters.bmp"_s, u"BMP Image (*.bmp)"_s,
     std::nullopt},
    {u"webp"_s, "webp", {u".webp"_s}, u"image_editor.save_filters.webp"_s,
     u"WebP Image (*.webp)"_s, 95},
    {u"tiff"_s, "tiff", {u".tiff"_s, u".tif"_s}, u"image_editor.save_filters.tiff"_s,
     u"TIFF Image (*.tiff *.tif)"_s, std::nullopt},
}};

namespace {

// Qt lists format names as bytes; folding them to lower case lets them be compared with the
// table's suffixes once the dot is off.
QSet<QString> lower_names(const QList<QByteArray>& names) {
    QSet<QString> lower;
    for (const QByteArray& name : names)
        lower.insert(QString::fromLatin1(name).toLower());
    return lower;
}

// Every suffix Qt reads or writes, and those of the formats offered here even when this Qt
// lacks their writer.
QSet<QString> known_image_suffixes() {
    // The union also holds formats Qt can read but not write. With GIF among them, "photo.gif" is
    // recognised as an image name although no GIF can be saved.
    QSet<QString> known = lower_names(QImageReader::supportedImageFormats()) +
                          lower_names(QImageWriter::supportedImageFormats());
    // Without this loop a Qt lacking WebP would take "photo.webp" for a name with an unrelated
    // suffix and put another format's data under it.
    for (const SaveFormat& format : SAVE_FORMATS) {
        for (const QString& extension : format.extensions)
            known.insert(extension.mid(1));
    }
    return known;
}

}  // namespace

// An empty `writer_names` gives an empty list, which the callers here accept.
QList<SaveFormat> supported_save_formats(const QList<QByteArray>& writer_names) {
    const QSet<QString> writers = lower_names(writer_names);
    QList<SaveFormat> supported;
    for (const SaveFormat& format : SAVE_FORMATS) {
        // Either name will do: if Qt lists "jpeg" but not "jpg", the JPEG entry fails on its
        // writer name and still passes through its ".jpeg" suffix.
        bool writable = writers.contains(QString::fromLatin1(format.writer_format).toLower());
        for (const QString& extension : format.extensions)
            writable = writable || writers.contains(extension.mid(1));
        if (writable)
            supported.append(format);
    }
    return supported;
}

QList<SaveFormat> supported_save_formats() {
    return supported_save_formats(QImageWriter::supportedImageFormats());
}

// The dialog string and the lookup in save_format_from_filter both take their text from here, so a
// chosen filter compares equal to the one offered.
QString save_filter_text(const SaveFormat& format) {
    return i18n_or(format.filter_key, format.fallback_filter);
}

QString save_filter_string() {
    QStringList filters;
    for (const SaveFormat& format : supported_save_formats())
        filters.append(save_filter_text(format));
    return filters.join(u";;"_s);
}

// ".JPG" becomes ".jpg" and finds the JPEG entry; "jpg" without its dot finds nothing, since the
// table's suffixes carry theirs.
std::optional<SaveFormat> save_format_from_suffix(const QString& suffix,
                                                  const QList<SaveFormat>& offered) {
    const QString wanted = suffix.toLower();
    for (const SaveFormat& format : offered) {
        if (format.extensions.contains(wanted))
            return format;
    }
    return std::nullopt;
}

std::optional<SaveFormat> save_format_from_suffix(const QString& suffix) {
    return save_format_from_suffix(suffix, supported_save_formats());
}

// The comparison is exact, including case. The English text is accepted even when a translation
// exists. An empty or unknown filter gives no format, and the caller has to choose.
std::optional<SaveFormat> save_format_from_filter(const QString& filter,
                                                  const QList<SaveFormat>& offered) {
    for (const SaveFormat& format : offered) {
        if (filter == save_filter_text(format) || filter == format.fallback_filter)
            return format;
    }
    return std::nullopt;
}

std::optional<SaveFormat> save_format_from_filter(const QString& filter) {
    return save_format_from_filter(filter, supported_save_formats());
}

// Examples with the JPEG filter chosen and all formats offered: "photo.png" stays and is written
// as PNG, since the suffix beats the filter; "photo" becomes "photo.jpg"; "photo.gif" becomes
// "photo.gif.jpg" if "gif" is in `image_suffixes`; "notes.v2" keeps its name and holds JPEG data.
SaveTarget normalize_save_target(const QString& path, const QString& filter,
                                 const QList<SaveFormat>& offered,
                                 const QSet<QString>& image_suffixes) {
    // Only the part after the last dot counts, so "a.b.png" has the suffix "png".
    const QString suffix = QFileInfo(path).suffix().toLower();
    std::optional<SaveFormat> format;
    if (!suffix.isEmpty())
        format = save_format_from_suffix(u'.' + suffix, offered);
    // Must be noted before the filter or the fallback fills `format`; afterwards a format found by
    // suffix could not be told from one found otherwise.
    const bool suffix_owned = format.has_value();
    if (!format)
        format = save_format_from_filter(filter, offered);
    if (!format && !offered.isEmpty())
        format = offered.first();
    // Reached only when `offered` is empty; the path goes back unchanged and there is nothing to
    // write with.
    if (!format)
        return {path, std::nullopt};
    // The extension is appended, not swapped in, so the name the user typed stays readable in the
    // result.
    if (suffix.isEmpty() || (!suffix_owned && image_suffixes.contains(suffix)))
        return {path + format->default_extension(), format};
    return {path, format};
}

SaveTarget normalize_save_target(const QString& path, const QString& filter) {
    return normalize_save_target(path, filter, supported_save_formats(), known_image_suffixes());
}

// An image without pixels also gives a null result, because a QImage of empty size is null. The
// check comes before the painter, which cannot paint on a null image.
QImage flatten_on_white(const QImage& image) {
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return flat;
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

// False means that encoding, opening or replacing failed; the caller gets no reason.
bool save_image_with_format(const QImage& image, const QString& path, const SaveFormat& format) {
    QImage written = image;
    // JPEG stores no alpha, so transparent pixels would otherwise show whatever colour lies in
    // their RGB channels. The other formats get the image as it is.
    if (format.id == u"jpeg"_s && image.hasAlphaChannel()) {
        written = flatten_on_white(image);
        if (written.isNull())
            return false;
    }
    // A file replaced keeps its mode; a new one is the user's to share, like any program's.
    const bool replaces = QFileInfo::exists(path);
    // QSaveFile collects the data in a temporary file; nothing appears under `path` before
    // commit().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The format is named outright because the suffix may say nothing about it, as with
    // "notes.v2".
    QImageWriter writer(&file, format.writer_format);
    if (format.quality)
        writer.setQuality(*format.quality);
    // Cancelling makes sure the partly written data can never be committed; the temporary file is
    // thrown away.
    if (!writer.write(written)) {
        file.cancelWriting();
        return false;
    }
    // The rename happens here and can still fail, so success is not reported before it.
    if (!file.commit())
        return false;
    // Has to follow commit(), as a new file does not exist under `path` until then. For the same
    // reason `replaces` is read before writing: after the commit the file would exist in either
    // case.
    if (!replaces)
        apply_user_file_mode(path);
    return true;
}

}  // namespace quarlo::editor
