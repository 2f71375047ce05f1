#pragma once
// The side panel inside the main panel that shows one history item or favorite in full: its
// image, its whole text, its metadata, the links and colour codes found in it and the number of
// its tags, with a button that edits the tags.

#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

#include "core/store/entity_kind.h"
#include "core/store/record_keys.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quarlo {

class Database;
class WorkerPool;

class ItemDetailDrawer : public QFrame {
    Q_OBJECT
public:
    static constexpr int DRAWER_WIDTH = 340;
    static constexpr int PREVIEW_WIDTH = 300;
    static constexpr int PREVIEW_HEIGHT = 220;
    /// Characters of a text shown in a label at most; a longer one is shown in a view that
    /// lays out only what is on screen.
    static constexpr int CONTENT_CHAR_LIMIT = 20000;

    /// Hidden, 340 px wide; the panel places and sizes it.
    explicit ItemDetailDrawer(Database& db, QWidget* parent = nullptr);
    /// Waits for a running image decode.
    ~ItemDetailDrawer() override;

    /// Keeps a copy of the record (an item, or a favorite with `entity` Favorite), renders it,
    /// shows the drawer and raises it above its siblings. Later changes to the record elsewhere
    /// appear only at the next call.
    void show_item(const Record& item, EntityKind entity = EntityKind::History);
    /// Hidden, the drawer lets go of a text longer than CONTENT_CHAR_LIMIT: the text and its
    /// view hold many MB, and only the next show_item shows the drawer again.
    void setVisible(bool visible) override;

private:
    enum class PreviewState { None, Decoding, Ready };

    void render();
    void add_preview(QWidget* body, QVBoxLayout* layout);
    void add_metadata(QWidget* body, QVBoxLayout* layout);
    void add_links_and_colors(QWidget* body, QVBoxLayout* layout);
    void update_tag_button();
    void start_preview_decode(const QByteArray& blob);
    void preview_decoded(quint64 generation, const QImage& image);
    void edit_tags();

    Database& db_;
    std::optional<Record> item_;
    EntityKind entity_ = EntityKind::History;

    QWidget* body_ = nullptr;
    QVBoxLayout* body_layout_ = nullptr;
    QPushButton* tags_button_ = nullptr;

    // The preview is decoded off the interface thread; a result for an earlier record is
    // dropped by its generation.
    PreviewState preview_state_ = PreviewState::None;
    QByteArray preview_blob_;
    QPixmap preview_pixmap_;
    QPointer<QLabel> preview_label_;
    std::atomic<quint64> preview_generation_ = 0;  ///< also read by the decode job
    std::unique_ptr<WorkerPool> decode_pool_;
};

}  // namespace quarlo
