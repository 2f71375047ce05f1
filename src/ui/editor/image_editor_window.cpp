/*
 * Decodes the source into _orig, builds the window around a canvas made from it, and keeps the
 * status text and the undo and redo actions in step with that canvas. The constructor's order
 * matters: the toolbars come before the first _set_status, which uses their actions, and
 * _fit_window comes late because it releases _orig after taking its size. Decoding, size limits
 * and the parsing of a typed size are static and work on their arguments, without any window
 * state.
 */
#include "ui/editor/image_editor_window.h"

#include "ui/editor/canvas.h"
#include "ui/editor/editor_log.h"
#include "ui/editor/editor_styles.h"
#include "ui/editor/editor_texts.h"
#include "ui/kit/qt_i18n.h"
#include "utils/paths.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcImageEditor, "image_editor")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int EDITOR_MIN_WIDTH = 820;
constexpr int EDITOR_MIN_HEIGHT = 620;
constexpr int FLASH_MS = 1200;
constexpr int FLASH_TOP = 60;
// Limits each side on its own; at both limits an image with 4 bytes per pixel takes 1 GiB.
constexpr int MAX_RESIZE_EDGE = 16384;

// Reads without a bounds check: the caller must know that four bytes exist at this position. The
// position needs no alignment.
quint32 dib_u32(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint32>(data.constData() + at);
}

quint16 dib_u16(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint16>(data.constData() + at);
}

// Without a format the reader detects it from the content. A failed read gives a null image, which
// is what load_bytes tests.
QImage read_with_qt(const QByteArray& bytes, const char* format = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.read();
}

// Complete image files are tried first. Only bytes that no reader accepts are treated as a bitmap
// without its file header, and that result alone is converted to RGBA.
QImage load_bytes(const QByteArray& source) {
    if (source.isEmpty())
        return {};
    if (QImage image = read_with_qt(source); !image.isNull())
        return image;
    if (const std::optional<QByteArray> bmp = ImageEditorWindow::wrap_dib_as_bmp(source)) {
        QImage image = read_with_qt(*bmp, "BMP");
        if (!image.isNull())
            return image.convertToFormat(QImage::Format_RGBA8888);
    }
    qCDebug(lcImageEditor, "Image codec fallback found no image.");
    return {};
}

// Without a primary screen there is no area, and the size functions fall back to the fixed
// minimum.
std::optional<QRect> primary_area() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return std::nullopt;
}

// Keys the window's shortcuts use: a focused spin box must not take them for its own text.
bool is_editor_shortcut(const QKeyEvent* key) {
    // Other modifiers may be held too, so Ctrl+Shift+Z is covered by the entry for Z.
    if (!(key->modifiers() & Qt::ControlModifier))
        return false;
    switch (key->key()) {
        case Qt::Key_Z:
        case Qt::Key_Y:
        case Qt::Key_S:
        case Qt::Key_C:
        case Qt::Key_0:
        case Qt::Key_Plus:
        case Qt::Key_Equal:
        case Qt::Key_Minus:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Works out where the pixels begin, since the file header must state it. For a 40-byte header with
// 8 bits per pixel and no stated colour count, the table is 256 * 4 = 1024 bytes and the offset 14
// + 40 + 1024 = 1078.
std::optional<QByteArray> ImageEditorWindow::wrap_dib_as_bmp(const QByteArray& raw) {
    if (raw.size() < 4)
        return std::nullopt;
    const quint32 header = dib_u32(raw, 0);
    static constexpr quint32 HEADER_SIZES[] = {12, 40, 52, 56, 108, 124};
    // Besides refusing unknown layouts, this makes the fixed reads below valid: the 12-byte header
    // is read up to byte 12, the longer ones up to byte 36.
    if (std::find(std::begin(HEADER_SIZES), std::end(HEADER_SIZES), header) == std::end(HEADER_SIZES) ||
        header > quint32(raw.size()))
        return std::nullopt;
    qint64 masks = 0;
    qint64 table = 0;
    if (header == 12) {
        const quint32 bits = dib_u16(raw, 10);
        // Colour entries after the short header have 3 bytes, not 4, so 8 bits per pixel give 768
        // bytes.
        table = bits <= 8 ? (qint64(1) << bits) * 3 : 0;
    } else {
        const quint32 bits = dib_u16(raw, 14);
        const quint32 compression = dib_u32(raw, 16);
        const quint32 used = dib_u32(raw, 32);
        // A stated colour count wins over the one implied by the bit depth. The sum is done in 64
        // bits because a count near the 32-bit limit would wrap when multiplied by 4 and could
        // pass the length test below.
        const qint64 entries = used != 0 ? qint64(used) : (bits <= 8 ? qint64(1) << bits : 0);
        table = entries * 4;
        // Only the 40-byte header has its colour masks behind it, three or four of 4 bytes each;
        // the longer headers contain theirs.
        if (header == 40 && compression == 3)
            masks = 12;
        else if (header == 40 && compression == 6)
            masks = 16;
    }
    const qint64 offset = 14 + qint64(header) + masks + table;
    // The offset counts the 14 new bytes, which raw doesn't have, so they are taken off before
    // comparing.
    if (offset - 14 > raw.size())
        return std::nullopt;
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    // The total size goes to byte 2 and the pixel offset to byte 10; the reserved bytes between
    // them stay zero.
    qToLittleEndian<quint32>(quint32(14 + raw.size()), file.data() + 2);
    qToLittleEndian<quint32>(quint32(offset), file.data() + 10);
    return file + raw;
}

QImage ImageEditorWindow::load_image(const ImageSource& source) {
    // QImage shares its pixels on assignment, so copy() is needed to separate them from the
    // caller's image or buffer.
    if (const auto* image = std::get_if<QImage>(&source))
        return image->copy();
    if (const auto* pixmap = std::get_if<QPixmap>(&source))
        return pixmap->toImage();
    if (const auto* bytes = std::get_if<QByteArray>(&source))
        return load_bytes(*bytes);
    if (const auto* path = std::get_if<QString>(&source); path && !path->isEmpty())
        return QImageReader(*path).read();
    return {};
}

QSize ImageEditorWindow::minimum_size_for(const std::optional<QRect>& available) {
    if (!available)
        return {EDITOR_MIN_WIDTH, EDITOR_MIN_HEIGHT};
    // An 800 x 600 area gives 768 x 552. The floor of 480 x 420 holds even when the area is
    // smaller, so the window can then exceed it.
    return {std::min(EDITOR_MIN_WIDTH, std::max(480, available->width() - 32)),
            std::min(EDITOR_MIN_HEIGHT, std::max(420, available->height() - 48))};
}

QSize ImageEditorWindow::fitted_size_for(const QSize& image, const std::optional<QRect>& available) {
    const QSize minimum = minimum_size_for(available);
    if (!available)
        return minimum;
    const int w = available->width();
    const int h = available->height();
    // On a 1920 x 1040 area, a 3000 x 2000 image is held to 85 %, which is 1632 x 884, while a 100
    // x 100 image is raised to the minimum of 820 x 620.
    const int width = std::min(std::max(std::min(image.width() + 24, int(0.85 * w)), minimum.width()),
                               std::max(480, w - 32));
    const int height = std::min(std::max(std::min(image.height() + 120, int(0.85 * h)), minimum.height()),
                                std::max(420, h - 48));
    return {width, height};
}

std::optional<QSize> ImageEditorWindow::parse_resize_answer(const QString& answer) {
    const QString text = answer.toLower().replace(u'×', u'x');
    // Splits at the first x: "640 X 480" gives "640 " and " 480", trimmed later. In "1x2x3" the
    // second part is "2x3", which fails the digit test.
    const qsizetype split = text.indexOf(u'x');
    if (split < 0)
        return std::nullopt;
    const auto side = [](const QString& part) -> std::optional<int> {
        const QString digits = part.trimmed();
        // toInt alone would also take a sign, so "+640" has to be refused here.
        if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(),
                                             [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        bool ok = false;
        const int value = digits.toInt(&ok);
        // A number too long for an int clears ok and is refused like one out of range.
        if (!ok || value < 1 || value > MAX_RESIZE_EDGE)
            return std::nullopt;
        return value;
    };
    const std::optional<int> width = side(text.left(split));
    const std::optional<int> height = side(text.mid(split + 1));
    if (!width || !height)
        return std::nullopt;
    return QSize(*width, *height);
}

ImageEditorWindow::ImageEditorWindow(const ImageSource& source, const ImageEditorServices& services,
                                     QWidget* parent)
    : QMainWindow(parent), services_(services) {
    // The window deletes itself after closing, so it must be created with new and not used once
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("geometryKey", WINDOW_KEY);
    editor::ensure_translator();
    _orig = load_image(source);
    if (_orig.isNull())
        throw std::runtime_error(LOAD_FAILED);

    setWindowTitle(editor::text(u"image_editor.window_title"_s));
    setMinimumSize(minimum_size_for(primary_area()));
    if (const QString icon = paths::icon_window(); QFile::exists(icon))
        setWindowIcon(QIcon(icon));

    setStyleSheet(editor::window_style());
    _build_toolbars();

    _canvas = new Canvas(_orig);
    _canvas->setObjectName(u"imageEditorCanvas"_s);
    // The image has no reading direction; the view around it has, and so its scroll bar
    // stands at the left in a right-to-left window.
    _canvas->setLayoutDirection(Qt::LeftToRight);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(u"imageEditorView"_s);
    _scroll->setAlignment(Qt::AlignCenter);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget#qt_scrollarea_viewport,"
                           " QScrollArea > QWidget { background: %1; }"_s.arg(editor::colors::BG));
    // The scroll area takes ownership of the canvas, which was created without a parent.
    _scroll->setWidget(_canvas);
    setCentralWidget(_scroll);
    connect(_canvas, &Canvas::pan_requested, this, &ImageEditorWindow::_pan_canvas);

    _status = new QLabel(this);
    _status->setObjectName(u"imageEditorStatus"_s);
    // Plain text keeps characters such as < in a message from being read as markup.
    _status->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(_status, 1);
    statusBar()->setSizeGripEnabled(true);
    _set_status(editor::text(u"image_editor.status.ready"_s,
                             {{u"width"_s, _orig.width()}, {u"height"_s, _orig.height()}}));

    _bind_shortcuts();
    _fit_window();
    qt_i18n::translate_labels(this);
}

ImageEditorWindow::~ImageEditorWindow() = default;

const QImage& ImageEditorWindow::image() const {
    return _canvas->current_image();
}

// Meant to run once: afterwards _orig is null, and another call would size the window for a 0 x 0
// image.
void ImageEditorWindow::_fit_window() {
    resize(fitted_size_for(_orig.size(), primary_area()));
    // The canvas holds the pixels from here on.
    _orig = QImage();
}

// The shortcuts are children of the window and go with it. A new Ctrl key also needs an entry in
// is_editor_shortcut, or eventFilter won't hold it back from the watched widget.
void ImageEditorWindow::_bind_shortcuts() {
    const auto bind = [this](const QKeySequence& keys, void (ImageEditorWindow::*action)()) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_Z), &ImageEditorWindow::_undo);
    bind(QKeySequence(Qt::CTRL | Qt::Key_Y), &ImageEditorWindow::_redo);
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &ImageEditorWindow::_redo);
    bind(QKeySequence(Qt::CTRL | Qt::Key_S), &ImageEditorWindow::_save_as);
    bind(QKeySequence(Qt::CTRL | Qt::Key_C), &ImageEditorWindow::_copy_to_clipboard);
    bind(QKeySequence(Qt::CTRL | Qt::Key_0), &ImageEditorWindow::_fit_zoom);
    // Plus shares its key with the equals sign on many keyboards, so both are bound, and the
    // keypad's plus carries a modifier of its own. The lambda is there because bind takes only
    // actions without arguments.
    for (const QKeySequence& zoom_in :
         {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
          QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus))}) {
        auto* shortcut = new QShortcut(zoom_in, this);
        connect(shortcut, &QShortcut::activated, this, [this] { _step_zoom(1); });
    }
    auto* zoom_out = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), this);
    connect(zoom_out, &QShortcut::activated, this, [this] { _step_zoom(-1); });
}

// Every status change also refreshes the four undo and redo actions, so a command that alters the
// history has to end here. Without a canvas both counts are 0; the actions themselves must already
// exist.
void ImageEditorWindow::_set_status(const QString& text) {
    const int undo_steps = _canvas ? _canvas->undo_steps() : 0;
    const int redo_steps = _canvas ? _canvas->redo_steps() : 0;
    _undo_action->setEnabled(undo_steps > 0);
    _redo_action->setEnabled(redo_steps > 0);
    _more_undo->setEnabled(undo_steps > 0);
    _more_redo->setEnabled(redo_steps > 0);
    QString shown = u"  "_s + text;
    if (undo_steps > 0)
        shown += editor::text(u"image_editor.status.undo_remaining"_s, {{u"count"_s, undo_steps}});
    _status->setText(shown);
}

void ImageEditorWindow::_flash_status(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(u"imageEditorFlash"_s);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(editor::flash_label_style());
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label needs its final width before it can be centred: 200 wide in a window of 1000, it
    // starts at x 400.
    label->adjustSize();
    label->move((width() - label->width()) / 2, FLASH_TOP);
    label->show();
    label->raise();
    // With the label as context, the timer does nothing if the window has deleted it first.
    QTimer::singleShot(FLASH_MS, label, &QObject::deleteLater);
}

bool ImageEditorWindow::event(QEvent* event) {
    // Menu entries would send their empty status tips and wipe the status text.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

bool ImageEditorWindow::eventFilter(QObject* watched, QEvent* event) {
    // Qt asks the focused widget first whether it wants the key as ordinary input. Ignoring the
    // event and keeping it from the widget lets the shortcut run.
    if (event->type() == QEvent::ShortcutOverride &&
        is_editor_shortcut(static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void ImageEditorWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    _update_toolbar_density();
}

// Deletion only follows later from the event loop, so the share job is released here rather than
// left to the destructor.
void ImageEditorWindow::closeEvent(QCloseEvent* event) {
    _closing = true;
    // A preparation still running removes its folder itself once nobody holds the job.
    _share_job.reset();
    QMainWindow::closeEvent(event);
}

QMenu* ImageEditorWindow::createPopupMenu() {
    return nullptr;
}

}  // namespace quarlo
