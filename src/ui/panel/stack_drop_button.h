#pragma once
// The header's Clipboard Stack badge: a push button that takes items dragged from the
// panel's lists and cards.

#include "core/store/entity_kind.h"

#include <QPushButton>

#include <functional>
#include <optional>
#include <utility>

class QMimeData;

namespace quarlo {

/// The entity and id of an item drag's Stack payload (ASCII: entity, ":", decimal id);
/// nullopt when the bytes do not read that way.
std::optional<std::pair<QString, qint64>> parse_stack_item_payload(const QByteArray& payload);

class StackDropButton : public QPushButton {
    Q_OBJECT

public:
    using DropHandler = std::function<void(EntityKind entity, qint64 id)>;

    explicit StackDropButton(QWidget* parent = nullptr);

    void set_on_drop(DropHandler handler) { on_drop_ = std::move(handler); }
    /// Hands a dropped Stack payload to the handler, a favorite's as a favorite and any other
    /// as a history row's; false, doing nothing, when `data` carries none or one that does not
    /// read.
    bool take_drop(const QMimeData& data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    DropHandler on_drop_;
};

}  // namespace quarlo
