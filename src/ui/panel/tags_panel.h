#pragma once
// The panel's Tags tab: a strip of chips (All, then one per tag in use with its number of
// assignments) over the history items and favorites that carry the chosen tag, or any tag
// under All, at most 500 of them. The rows come from a collection built only for the query,
// evaluated with their tags on the panel's task pool; a result is shown only while it is the
// newest query's and what it was asked for still holds. Everything else runs on the interface
// thread.

#include "core/store/entity_kind.h"
#include "core/store/record_keys.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace quarlo {

class Database;
class ChipStrip;
class ItemServices;
class PanelWorkers;
class QuarloClipboardWindow;
class VirtualItemList;

/// What a tag query was asked for: the chosen tag (none for All) and the tags in use, in
/// tag order. A result counts only while both still hold.
struct TagBrowserContext {
    std::optional<qint64> active_id;
    QList<qint64> tag_ids;

    friend bool operator==(const TagBrowserContext&, const TagBrowserContext&) = default;
};

class TagsPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int QUERY_LIMIT = 500;
    static constexpr int TOOLBAR_HEIGHT = 46;
    static constexpr int CHIP_HEIGHT = 30;
    static constexpr int TOOL_SIZE = 30;

    /// The collection a query evaluates: both scopes, any of `tag_ids`. Never stored.
    static Record query_collection(const QList<qint64>& tag_ids);

    TagsPanel(QuarloClipboardWindow& window, Database* db, ItemServices& items, PanelWorkers& workers,
              QWidget* parent);

    /// Whether the tab is in front: only then do queries set the header's count.
    void set_active(bool active);
    bool active() const { return active_; }

    /// Reads the tags in use, redraws the chips when they changed, then queries.
    void refresh();
    /// Makes a tag, or All for none, the filter and queries; the active chip queries again.
    void select_filter(const std::optional<qint64>& tag_id);
    /// Empties the list and starts a query for the chosen tag.
    void queue_query();
    /// The result handler; a worker emits tag_browser_query_ready for it.
    void on_tag_browser_query_ready(int generation, const QList<Record>& rows, const QString& error,
                                    const TagBrowserContext& context);
    /// A row's delete: a favorite is removed after confirming, a history row is deleted with
    /// its undo. Nothing for a row no longer listed.
    void delete_result(qint64 item_id, EntityKind entity);
    /// Runs the tag manager, then refreshes.
    void manage_tags();

    TagBrowserContext current_context() const;
    const std::optional<qint64>& active_id() const { return active_id_; }
    const QList<Record>& rows() const { return rows_; }
    /// The tags in use as last read, in tag order.
    const QList<Record>& tags_in_use() const { return tags_; }
    int generation() const { return generation_; }
    /// The generation whose answer is on screen.
    int shown_generation() const { return shown_generation_; }
    /// Every chip in strip order, All first.
    QList<QPushButton*> chips() const;
    /// The chip of a tag, or All for none; null when there is none.
    QPushButton* chip(const std::optional<qint64>& tag_id) const;
    VirtualItemList* list() const { return list_; }
    QLabel* empty_label() const { return empty_lbl_; }
    QPushButton* manage_button() const { return manage_btn_; }

Q_SIGNALS:
    /// From the task pool: the rows (or the error that stopped them) asked for in `context`.
    void tag_browser_query_ready(int generation, const QList<quarlo::Record>& rows, const QString& error,
                                 const quarlo::TagBrowserContext& context);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* make_toolbar();
    void draw_chips();
    QPushButton* make_chip(const QString& label, const std::optional<qint64>& tag_id, const QString& color);
    void style_chips();
    void show_empty(const QString& key);
    void set_count(const QString& text);

    QuarloClipboardWindow& window_;
    Database* db_;
    ItemServices& items_;
    PanelWorkers& workers_;
    bool active_ = false;

    int generation_ = 0;
    int shown_generation_ = 0;
    std::optional<qint64> active_id_;
    std::optional<QList<Record>> signature_;
    QPushButton* all_chip_ = nullptr;
    QMap<qint64, QPushButton*> chips_;
    QList<Record> rows_;
    QList<Record> tags_;

    ChipStrip* strip_ = nullptr;
    QPushButton* manage_btn_ = nullptr;
    VirtualItemList* list_ = nullptr;
    QLabel* empty_lbl_ = nullptr;
};

}  // namespace quarlo

Q_DECLARE_METATYPE(quarlo::TagBrowserContext)
