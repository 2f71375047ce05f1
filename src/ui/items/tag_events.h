#pragma once
// The one process-wide hub on which changes to the tag catalogue and to the tags of items
// are announced, so that every view showing tags can refresh. Interface thread only.

#include "core/store/entity_kind.h"

#include <QList>
#include <QObject>
#include <QString>

namespace quarlo {

class TagEvents : public QObject {
    Q_OBJECT
Q_SIGNALS:
    /// A tag was created, renamed, merged, recoloured or deleted.
    void catalog_changed();
    /// The tags of these owners changed: item ids of the history, or favorite ids.
    void assignments_changed(quarlo::EntityKind entity, const QList<qint64>& ids);
};

/// Created on first use; lives for the rest of the process.
TagEvents& tag_events();

}  // namespace quarlo
