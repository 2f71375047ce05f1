#pragma once
// A category chip of the Favorites tab: a push button that takes favorites dragged onto it and
// files them under its category.

#include <QPushButton>

#include <functional>
#include <optional>

class QMimeData;

namespace quarlo {

/// The favorite id a drag carries: the current format when present, else the legacy one, each
/// read only when it is ASCII digits and nothing else; nullopt otherwise.
std::optional<qint64> dropped_favorite_id(const QMimeData& data);

class FavoriteCategoryButton : public QPushButton {
    Q_OBJECT

public:
    using DropHandler = std::function<void(qint64 favorite_id, const QString& category)>;

    FavoriteCategoryButton(const QString& label, const QString& category, DropHandler on_drop,
                           QWidget* parent = nullptr);

    const QString& category() const { return category_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString category_;
    DropHandler on_drop_;
};

}  // namespace quarlo
