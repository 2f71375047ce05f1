/*
 * Decides which screen a window belongs on, how large it may be there and where it goes, and reads
 * remembered sizes from the settings. target_screen() supplies the area, clamp_window_size() fits
 * a size into it and center_window_on_target_screen() combines the two. The geometry key and the
 * initialized mark are kept as dynamic properties on the window itself, so they vanish with it.
 */
#include "ui/kit/window_geometry.h"

#include "utils/settings_keys.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

const char* const GEOMETRY_KEY = "geometryKey";
const char* const INITIALIZED = "quarloGeometryInitialized";

const QRect NO_SCREEN_AREA(0, 0, 1280, 720);

// Stored sizes are whole numbers; fractions are dropped, other kinds of value do not count.
std::optional<int> whole_number(const QVariant& value) {
    // A stored 812.9 counts as 812 and the text " 640 " as 640, but the text "640.5" is refused
    // because toInt() takes whole numbers only.
    double number = 0;
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            number = value.toDouble();
            break;
        case QMetaType::QString: {
            bool ok = false;
            const int parsed = value.toString().trimmed().toInt(&ok);
            if (!ok)
                return std::nullopt;
            return parsed;
        }
        default:
            return std::nullopt;
    }
    // Converting a double outside the range of int is undefined, so such values, infinities and
    // NaN are turned away first.
    if (!std::isfinite(number) || std::abs(number) > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(std::trunc(number));
}

QScreen* screen_holding(const QWidget* window) {
    return QGuiApplication::screenAt(window->frameGeometry().center());
}

QScreen* target_screen(const QWidget* window) {
    if (window) {
        if (const QWidget* parent = window->parentWidget(); parent && parent->isVisible()) {
            const QWidget* top = parent->window();
            // A top-level window has no handle until its native window is created; its position
            // then has to tell the screen.
            if (const QWindow* handle = top->windowHandle(); handle && handle->screen())
                return handle->screen();
            if (QScreen* screen = screen_holding(top))
                return screen;
        }
        // A window whose screen has gone keeps its old position; Qt then reports some other
        // screen for it, so only a screen that really holds the window counts.
        if (window->isVisible()) {
            if (QScreen* screen = screen_holding(window))
                return screen;
        }
    }
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

}  // namespace

QString window_geometry_key(const QWidget* window) {
    return window->property(GEOMETRY_KEY).toString().trimmed();
}

bool window_geometry_initialized(const QWidget* window) {
    return window->property(INITIALIZED).toBool();
}

void mark_window_geometry_initialized(QWidget* window) {
    window->setProperty(INITIALIZED, true);
}

// Each level is checked for its type before use, so a damaged settings entry reads as no saved
// size. Zero and negative sizes are refused too.
std::optional<QSize> saved_window_size(const QString& key, const ConfigManager& settings) {
    if (key.isEmpty())
        return std::nullopt;
    const QVariant sizes = settings.get(keys::WINDOW_SIZES_V2);
    if (sizes.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant entry = sizes.toMap().value(key);
    if (entry.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap wh = entry.toMap();
    const std::optional<int> w = whole_number(wh.value(u"w"_s));
    const std::optional<int> h = whole_number(wh.value(u"h"_s));
    if (!w || !h || *w <= 0 || *h <= 0)
        return std::nullopt;
    return QSize(*w, *h);
}

std::optional<QSize> saved_window_size(const QWidget* window, const ConfigManager& settings) {
    return saved_window_size(window_geometry_key(window), settings);
}

QRect available_geometry_for(const QWidget* window) {
    const QScreen* screen = target_screen(window);
    return screen ? screen->availableGeometry() : NO_SCREEN_AREA;
}

// An area of 1280 x 720 allows at most 1248 x 672, so a desired 1400 x 900 becomes just that. The
// floors of 320 and 280 win over a tiny area, so the result can then be larger than the area.
QSize clamp_window_size(QWidget* window, const QSize& desired, const std::optional<QRect>& area) {
    const QRect bounds = area ? *area : available_geometry_for(window);
    const int max_w = std::max(320, bounds.width() - 32);
    const int max_h = std::max(280, bounds.height() - 48);
    const int min_w = std::min(std::max(1, window->minimumWidth()), max_w);
    const int min_h = std::min(std::max(1, window->minimumHeight()), max_h);
    // Qt holds a resize to the widget's minimum size, so a minimum that is too large must go down
    // before the caller resizes: 1400 wide in a 1280 area becomes 1248.
    if (window->minimumWidth() > max_w || window->minimumHeight() > max_h)
        window->setMinimumSize(min_w, min_h);
    return {std::max(min_w, std::min(std::max(1, desired.width()), max_w)),
            std::max(min_h, std::min(std::max(1, desired.height()), max_h))};
}

void center_window_on_target_screen(QWidget* window) {
    const QRect area = available_geometry_for(window);
    const QSize size = clamp_window_size(window, window->size(), area);
    if (size != window->size())
        window->resize(size);
    // A window of 1248 x 672 in a 1280 x 720 area lands 16 right of and 24 below its corner. For a
    // window larger than the area the offset stops at 0, which keeps its top left corner in view.
    window->move(area.left() + std::max(0, (area.width() - size.width()) / 2),
                 area.top() + std::max(0, (area.height() - size.height()) / 2));
}

}  // namespace quarlo
