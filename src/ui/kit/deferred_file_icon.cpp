/*
 * Wraps a file path in an icon engine that builds the real QIcon at the first request and then
 * hands painting, measuring and pixmap calls on to it. That QIcon is kept for the rest of the
 * engine's life.
 */
#include "ui/kit/deferred_file_icon.h"

#include <QIconEngine>

#include <optional>

namespace quarlo {
namespace {

class DeferredFileIconEngine final : public QIconEngine {
public:
    explicit DeferredFileIconEngine(QString path) : path_(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // The size comes in device pixels, while QIcon takes it before scaling: 48 by 48 at scale
        // 2 is asked for as 24 by 24 with ratio 2.
        return icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("DeferredFileIconEngine"); }
    // A clone shares a QIcon already built; one taken earlier builds its own from the path.
    QIconEngine* clone() const override { return new DeferredFileIconEngine(*this); }

private:
    const QIcon& icon() {
        if (!icon_)
            icon_ = QIcon(path_);
        return *icon_;
    }

    QString path_;
    std::optional<QIcon> icon_;
};

}  // namespace

QIcon deferred_file_icon(const QString& path) {
    return QIcon(new DeferredFileIconEngine(path));
}

}  // namespace quarlo
