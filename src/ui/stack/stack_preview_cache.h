#pragma once
// The Stack drawer's thumbnails: one pixmap per preview key for the drawer's whole life,
// decoded off the interface thread. A key whose bytes do not decode keeps a null pixmap, so
// they are never decoded again.

#include "core/tasks/worker_pool.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>

#include <optional>

namespace quarlo {

class StackPreviewCache : public QObject {
    Q_OBJECT

public:
    explicit StackPreviewCache(QObject* parent = nullptr);
    /// Waits for a decode that is running; queued ones are dropped.
    ~StackPreviewCache() override;

    /// The pixmap decoded for the key (null when the bytes were no image), or none while it
    /// has not been decoded; then a decode to fit `box` starts unless one is under way.
    std::optional<QPixmap> request(const QString& key, const QByteArray& bytes, QSize box);
    /// The pixmap decoded for the key, or none.
    std::optional<QPixmap> find(const QString& key) const;
    int size() const { return int(pixmaps_.size()); }
    /// Decodes queued or running.
    int pending() const { return int(pending_.size()); }

Q_SIGNALS:
    /// The key's decode ended, successfully or not.
    void ready(const QString& key);

private:
    void store(const QString& key, const QImage& image);

    QHash<QString, QPixmap> pixmaps_;
    QSet<QString> pending_;
    WorkerPool pool_;
};

}  // namespace quarlo
