#pragma once
// The one SQLite file of the program and every query on it. Writes go through one connection
// (WAL) shared by all threads under one non-recursive lock; reads run on read-only
// connections lent out by a pool, which see the last commit and never wait for a write. Each
// public operation is one transaction (a long delete one per batch) and never calls another
// public operation. The query families live in database_*.cpp.

#include "core/store/add_item_options.h"
#include "core/store/change_hash.h"
#include "core/store/cleanup_rule.h"
#include "core/store/collection_draft.h"
#include "core/store/deletion_summary.h"
#include "core/store/entity_kind.h"
#include "core/store/fair_mutex.h"
#include "core/store/favorite_creation.h"
#include "core/store/favorite_draft.h"
#include "core/store/favorite_filter.h"
#include "core/store/favorite_sort.h"
#include "core/store/history_clear.h"
#include "core/store/history_import_item.h"
#include "core/store/history_import_progress.h"
#include "core/store/quota_preview.h"
#include "core/store/read_connection_pool.h"
#include "core/store/record_keys.h"
#include "core/store/record_not_found.h"
#include "core/store/search_options.h"
#include "core/store/sqlite_connection.h"
#include "core/store/sqlite_error.h"
#include "core/store/sqlite_transaction.h"
#include "core/store/stack_profile_options.h"
#include "core/store/stack_profile_update.h"
#include "core/store/storage_stats.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace quarlo {

class Clock;
class ConfigManager;

class Database {
public:
    static constexpr int SCHEMA_VERSION = 200;
    static constexpr int MIGRATION_BATCH_SIZE = 200;
    /// Most ids bound to one statement; longer lists run in chunks inside one transaction.
    static constexpr int MAX_BOUND_IDS = 500;

    /// Creates the folder of `db_path` and opens nothing. `settings` is read for the history
    /// cap; `clock` gives every stored time.
    Database(QString db_path, ConfigManager& settings, const Clock& clock);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& path() const { return path_; }

    /// Runs `body` as one transaction under the store's lock, opening the connection when
    /// needed: commits when it returns, rolls back and rethrows when it throws. The lock is
    /// not re-entrant: `body` must not call another operation of this object.
    template <class Body>
    std::invoke_result_t<Body&, SqliteConnection&> transaction(Body&& body);
    /// Runs `body` as one read transaction on a read-only connection of its own: it sees the
    /// last committed state and takes neither the store's lock nor SQLite's write lock, so it
    /// never waits for a write in progress. `body` must not write.
    template <class Body>
    std::invoke_result_t<Body&, SqliteConnection&> read(Body&& body);

    /// Creates or migrates the schema to SCHEMA_VERSION, with safety copies under "recovery"
    /// before an older file is touched, rebuilding the full-text index when the schema was
    /// not current. Throws when the schema cannot be made current.
    void init_db();
    /// Compares the full-text index with the history and rebuilds it when they differ or the
    /// check fails; logs its failures, never throws them. Holds the lock for a read of the
    /// whole index: the start runs it on a worker once the program is up.
    void check_full_text_index();
    /// Frees the pages the writing connection keeps in its cache and no statement uses: a read
    /// of the whole index fills the cache, which then stays full while the program idles.
    void release_cached_pages();
    /// Closes the connections; a later operation opens new ones.
    void close();
    /// Told, on the thread that met it and with no lock of the store held, of every error
    /// that says the file is damaged (SQLITE_CORRUPT, SQLITE_NOTADB), and of a failed check
    /// of the full-text index. It must not call the store.
    using DamageHandler = std::function<void(const QString& error)>;
    void set_damage_handler(DamageHandler handler);

    /// Every row with no keys, else the rows of the given keys.
    QMap<QString, QString> get_app_metadata(const QStringList& keys = {});
    /// Upserts the entries, dropping empty keys and null values; one time for all rows.
    void set_app_metadata(const QVariantMap& values);

    /// Stores an item or promotes its duplicate. The new or promoted id; nullopt when the item
    /// is too large or is a duplicate while `promote_duplicate` is false.
    std::optional<qint64> add_item(const QString& content_type, qint64 size_bytes,
                                   const AddItemOptions& options = {});
    /// Indexes the words of the long texts add_item left for later (and those a stop left);
    /// how many.
    qint64 index_long_text_words();
    /// Moves the row to the top of the history. False when there is no such row.
    bool promote_item(qint64 item_id, const std::optional<QString>& source_app = std::nullopt,
                      std::optional<qint64> size_bytes = std::nullopt);
    DeletionSummary delete_items_detailed(const QList<qint64>& ids);
    qint64 delete_items(const QList<qint64>& ids);
    /// Puts a deleted row back under its id (a new one when the record has none). False when
    /// nothing was inserted: the id is taken or the values break a constraint.
    bool restore_item(const Record& item);
    bool update_text(qint64 item_id, const QString& new_text);
    /// Sets each row's pin state; per id, whether a row was updated.
    QMap<qint64, bool> set_pin_states(const QMap<qint64, bool>& states);
    /// Deletes the rows unpinned (pinned) when it is called, in batches of one transaction
    /// each, so other writers get through meanwhile; a row changed since (promoted, pinned,
    /// unpinned) stays. A failure keeps the batches already committed, and rethrows.
    /// The clear is recorded before its first batch and the record dropped when it ends or
    /// fails; while it is recorded the history reads leave out the rows it deletes.
    DeletionSummary clear_unpinned_detailed();
    DeletionSummary clear_pinned_detailed();
    /// The clear a run killed half way left recorded, if any.
    std::optional<HistoryClear> recorded_history_clear();
    /// Finishes that clear: only the rows it would have deleted when it began go, so copies
    /// stored since stay. Nothing when none is recorded; throws as a clear does.
    DeletionSummary finish_recorded_history_clear();
    /// Removes unprotected rows older than `max_age_hours`, one transaction per batch, so
    /// other writers get through between batches. `proceed`, when given, is asked inside each
    /// batch's transaction, before it reads anything: false ends the clean-up there.
    DeletionSummary cleanup_old_items_detailed(int max_age_hours = 24, int batch_size = 500,
                                               const std::function<bool()>& proceed = {});
    /// The UTC time text before which the age clean-up with `max_age_hours` removes a row.
    QString age_cleanup_cutoff(int max_age_hours) const;
    /// How many more unprotected rows the history limit takes before it removes any.
    qint64 room_under_cap();
    bool update_imported_item_metadata(qint64 item_id,
                                       const std::optional<QString>& created_at = std::nullopt,
                                       bool is_pinned = false);
    /// Stores each item as a new row, never promoting a duplicate: a duplicate, or a text
    /// over the size limit, counts as skipped. A stored row takes the item's time, pin flag
    /// and tags, and counts against the cap as it is added. One transaction for the list with
    /// a savepoint per item: a failure keeps the items stored before it, and rethrows.
    void import_history_items(const QList<HistoryImportItem>& items,
                              HistoryImportProgress& progress);
    /// Checkpoint and optimise, then VACUUM when asked. Logs its failures, never throws them.
    void compact_storage(bool vacuum = false);
    /// Indexes up to `rows` of the stored rows the substring index lacks and signs up to as
    /// many rows without a character signature, in one transaction. False once none are left.
    bool fill_substring_index(int rows);

    // ---- History reads and search (database_search.cpp) ----

    /// One page of the history rows that `query` (search syntax) and `options` select, in
    /// the list shape (only `id` with ids_only): pinned first unless pin_first is false, then
    /// newest `created_at`, then highest id.
    QList<Record> advanced_search_items(const QString& query = {},
                                        const SearchOptions& options = {});
    /// Every history row in the list shape, blobs included, pinned first, then newest first.
    QList<Record> get_all_items();
    /// The rows of `ids` in their order, repeats and missing ids left out: whole rows, or the
    /// list shape with a null `content_blob`; one snapshot, MAX_BOUND_IDS ids per statement.
    QList<Record> get_items_by_ids(const QList<qint64>& ids, bool include_blob = true);
    std::optional<Record> get_item(qint64 item_id);
    /// The whole row plus `_history_total_count`, and the history revision, from one snapshot.
    std::pair<std::optional<Record>, qint64> get_committed_item(qint64 item_id);
    std::optional<Record> find_exact_item(const QString& content_type, const QString& content_text);
    /// The source of the newest row that has a non-blank one, else empty text.
    QString get_latest_source_app();

    // ---- Extra clipboard formats (database_formats.cpp) ----

    /// Replaces every stored format of the item by `formats` (maps of `format_name`,
    /// `mime_type`, `text_value`, `data_blob`, `is_preferred`); nameless maps are skipped.
    void replace_clipboard_formats(qint64 item_id, const QList<Record>& formats);
    /// The item's formats, preferred first, then by id.
    QList<Record> get_clipboard_formats(qint64 item_id);
    /// Every requested id maps to its formats (an empty list when it has none).
    QMap<qint64, QList<Record>> get_clipboard_formats_bulk(const QList<qint64>& item_ids);

    // ---- Privacy statistics (database_privacy.cpp) ----

    /// Counts one kept-out clip under `reason` on `day` (local "yyyy-MM-dd", today when not
    /// given), and forgets the days before the local date 30 days ago.
    void record_privacy_stat(const QString& reason,
                             const std::optional<QString>& day = std::nullopt);
    /// Rows `day`, `reason`, `count` from the local date max(1, days) days ago on, newest day
    /// first, then by reason.
    QList<Record> get_privacy_stats(int days = 30);
    /// The number of rows deleted.
    qint64 clear_privacy_stats();

    // ---- Locked Notes rows (database_vault.cpp) ----

    /// Stores the ciphertext as it is; a blank category is stored as "Personal".
    qint64 add_vault_item(const QByteArray& ciphertext, const QString& label = {},
                          const QString& category = QStringLiteral("Personal"));
    /// Every row with every column, newest `created_at` first.
    QList<Record> get_vault_items_raw();
    bool delete_vault_item(qint64 vault_id);
    /// Sets `last_used_at`; false when there is no such row.
    bool mark_vault_item_used(qint64 vault_id);
    /// A new PIN in one transaction: each (id, blob) replaces that row's blob and stamps its
    /// `updated_at`, the rows of `deleted_ids` go, the PIN metadata rows take the new salt and
    /// verifier, and then `before_commit` runs (the settings write). When it throws, or the
    /// commit fails, nothing of this is kept and the error passes on.
    void replace_vault_key(const QList<std::pair<qint64, QByteArray>>& blobs,
                           const QList<qint64>& deleted_ids, const QString& salt_hex,
                           const QString& verifier_hex, const std::function<void()>& before_commit);

    // ---- Clipboard Stack profiles and session (database_stack.cpp) ----

    /// A new profile placed last; throws std::invalid_argument with the user-visible text for
    /// a bad name, load mode or entry, and StackProfileNameTakenError for a name already
    /// taken (any case).
    qint64 create_stack_profile(const QString& name, const QList<Record>& items,
                                const StackProfileOptions& options = {});
    /// Every profile without entries, with `item_count` and the counts per type, in list order.
    QList<Record> list_stack_profiles();
    /// The profile with its `items`, or nullopt.
    std::optional<Record> get_stack_profile(qint64 profile_id);
    /// The file entries stored without a snapshot (`content_type` and `content_text` only) of
    /// every profile that has some, in entry order; reads no snapshot bytes.
    QHash<qint64, QList<Record>> list_stack_profile_path_files();
    /// False when there is no such profile; throws like create_stack_profile. A file entry
    /// loaded from a snapshot keeps it whatever `embed_file_snapshots` says.
    bool update_stack_profile(qint64 profile_id, const StackProfileUpdate& update);
    bool delete_stack_profile(qint64 profile_id);
    /// A copy placed last under `new_name`, snapshots embedded; throws when the id is unknown,
    /// and like create_stack_profile.
    qint64 duplicate_stack_profile(qint64 profile_id, const QString& new_name);
    /// Each listed profile takes its place in the list (repeats dropped) as its sort order.
    void reorder_stack_profiles(const QList<qint64>& profile_ids);
    /// Counts a load; a valid `load_mode` is also remembered as the profile's mode.
    void mark_stack_profile_used(qint64 profile_id,
                                 const std::optional<QString>& load_mode = std::nullopt);
    /// Replaces the whole saved session by `snapshot` (`entries`, `index`, `locked`,
    /// `active_profile_id`, `active_profile_name`, `profile_paste_delay_ms`).
    void save_stack_session(const Record& snapshot);
    /// The saved session; nullopt before the first save.
    std::optional<Record> load_stack_session();

    // ---- Storage upkeep (database_upkeep.cpp) ----

    StorageStats storage_stats();
    /// The oldest unprotected rows whose removal is expected to bring the database down to
    /// `quota_bytes`; empty when it is not above the quota.
    QuotaPreview quota_cleanup_preview(qint64 quota_bytes);
    /// Deletes those of `ids` that still exist and are still unprotected.
    DeletionSummary apply_quota_cleanup(const QList<qint64>& ids);
    /// Drops the snapshot bytes of file rows (the rows stay as path-only items).
    DeletionSummary clear_file_snapshots(std::optional<int> older_than_days = std::nullopt,
                                         bool keep_pinned = true, bool keep_favorites = true);
    /// Deletes the rows matching every condition the rule gives; see CleanupRule.
    DeletionSummary cleanup_by_rule(const CleanupRule& rule = {});
    /// Empties every user table but the saved Stack session and app_metadata, and numbers
    /// new rows from 1 again; the revision counter keeps growing.
    void clear_all_user_data();

    // ---- Change detection (database_changes.cpp) ----

    /// The history revision: one row, cheap enough to poll.
    qint64 get_history_revision();
    ChangeHash get_change_hash();
    /// The history rows, less those a clear in progress is deleting.
    qint64 item_count();

    // ---- Favorites (database_favorites.cpp) ----
    // A favorite is a copy of an item filed under a category; its item_id is a plain link to
    // the history row it came from, so it outlives that row.

    /// The new id; nullopt when the item is already a favorite in that category.
    std::optional<qint64> add_favorite(const Record& item,
                                       const QString& category = QStringLiteral("General"));
    /// The draft's favorite with its title, colour and tags, all or nothing. An equal favorite
    /// already in the category (add_favorite's rule) is updated instead and reported as a
    /// duplicate: the draft's title and colour where not blank, its tags added to the ones it has.
    FavoriteCreation create_favorite(const FavoriteDraft& draft);
    bool remove_favorite(qint64 favorite_id);
    QList<Record> get_favorites(const std::optional<QString>& category = std::nullopt,
                                FavoriteSort sort = FavoriteSort::Category,
                                const FavoriteFilter& filter = {});
    std::optional<Record> get_favorite(qint64 favorite_id);
    /// Categories in ascending code-point order with their number of favorites.
    QList<std::pair<QString, qint64>> favorite_category_counts();
    QStringList get_favorite_categories();
    /// The categories holding a favorite of this history item.
    QStringList favorite_categories_of_item(qint64 item_id);
    /// Also edits the linked history row, when it still exists.
    bool update_favorite_text(qint64 favorite_id, const QString& new_text);
    bool update_favorite_title(qint64 favorite_id, const std::optional<QString>& title);
    bool update_favorite_category(qint64 favorite_id, const QString& category);
    bool update_favorite_color(qint64 favorite_id, const std::optional<QString>& color);
    bool mark_favorite_used(qint64 favorite_id);
    /// Links each favorite without a history row to the row among `item_ids` that holds the
    /// same type and text, as it was before an export: the history import brings the rows
    /// after the favorites import brought their favorites. The number linked.
    int link_favorites_to_rows(const QList<qint64>& item_ids);
    bool update_imported_favorite_metadata(
        qint64 favorite_id, const std::optional<QString>& added_at = std::nullopt,
        qint64 use_count = 0, const std::optional<QString>& last_used_at = std::nullopt);
    /// The number of favorites moved; onto an existing category this merges the two.
    qint64 rename_favorite_category(const QString& old_name, const QString& new_name);
    /// The number of favorites moved to "General".
    qint64 delete_favorite_category(const QString& category);

    // ---- Tags (database_tags.cpp) ----
    // Validation errors throw std::invalid_argument carrying the message to show.

    /// The new tag's id, or the id of the tag that already has the name (ASCII case aside).
    qint64 create_tag(const QString& name, const std::optional<QString>& color = std::nullopt);
    QList<Record> list_tags();
    /// The id of the tag that now carries the name; throws RecordNotFound for a missing id.
    qint64 rename_tag(qint64 tag_id, const QString& new_name, bool merge = false);
    bool update_tag_color(qint64 tag_id, const std::optional<QString>& color);
    bool delete_tag(qint64 tag_id);
    void set_entity_tags(EntityKind entity, qint64 owner_id, const QList<qint64>& tag_ids);
    /// `mode` "add" or "remove"; the number of links added or removed. All or nothing.
    qint64 apply_entity_tags_bulk(EntityKind entity, const QList<qint64>& owner_ids,
                                  const QList<qint64>& tag_ids, const QString& mode);
    QList<Record> get_entity_tags(EntityKind entity, qint64 owner_id);
    /// Every requested owner has an entry, empty when it has no tags.
    QMap<qint64, QList<Record>> get_entity_tags_bulk(EntityKind entity,
                                                     const QList<qint64>& owner_ids);
    /// Highest id first.
    QList<qint64> get_entity_ids_for_tag(EntityKind entity, qint64 tag_id);

    // ---- Smart collections (database_collections.cpp) ----

    /// The collection's id; std::invalid_argument for an unusable name, scope or match mode,
    /// RecordNotFound for an unknown collection_id, CollectionNameTakenError for a name
    /// already taken.
    qint64 save_collection(const CollectionDraft& draft);
    /// Each with its `rules` read from JSON; damaged JSON reads as empty rules.
    QList<Record> list_collections();
    bool delete_collection(qint64 collection_id);
    /// The matching favorites (newest first), then the matching history rows (search order),
    /// at most max(1, limit) in all; each marked with `_collection_entity`. With text_limit,
    /// texts come cut as SearchOptions::text_limit cuts them, around the query's free text.
    QList<Record> evaluate_collection(const Record& collection, int limit = 500,
                                      std::optional<int> text_limit = std::nullopt);

private:
    // The number of unpinned rows no favorite came from, as last left by add_item, and the
    // connection's change counters at that moment: while neither counter has moved, nothing
    // has touched the file since and the cap need not count the history again.
    struct UnprotectedCount {
        qint64 rows = 0;
        qint64 total_changes = 0;
        qint64 data_version = 0;
    };

    // The body's result once `scope` has committed.
    template <class Body>
    static std::invoke_result_t<Body&, SqliteConnection&> committed(SqliteConnection& c,
                                                                    SqliteTransaction& scope,
                                                                    Body& body);

    // Each of these but clear_by_pin_state expects the lock to be held.
    SqliteConnection& connection();
    QString now_utc() const;
    /// The unprotected count left by the last write, while nothing has touched the file since.
    std::optional<qint64> cached_unprotected(SqliteConnection& c);
    qint64 count_unprotected(SqliteConnection& c);
    UnprotectedCount counters(SqliteConnection& c, qint64 rows);
    int history_cap() const;
    /// Removes the oldest unprotected rows beyond `cap`; the number removed.
    qint64 remove_beyond_cap(SqliteConnection& c, qint64 unprotected, int cap);
    /// The same, logged; the unprotected count left.
    qint64 enforce_cap(SqliteConnection& c, qint64 unprotected);
    /// The clears' batches; takes the lock itself.
    DeletionSummary clear_by_pin_state(bool pinned);
    DeletionSummary run_history_clear(const HistoryClear& clear);

    /// Passes a damage error to the damage handler.
    void note_failure(const SqliteError& error);
    void report_damage(const QString& error);

    QString path_;
    ConfigManager& settings_;
    const Clock& clock_;
    std::mutex damage_mutex_;
    DamageHandler on_damage_;  // guarded by damage_mutex_
    FairMutex mutex_;
    std::unique_ptr<SqliteConnection> connection_;
    std::optional<UnprotectedCount> unprotected_;
    ReadConnectionPool readers_;
};

template <class Body>
std::invoke_result_t<Body&, SqliteConnection&> Database::committed(SqliteConnection& c,
                                                                   SqliteTransaction& scope,
                                                                   Body& body) {
    if constexpr (std::is_void_v<std::invoke_result_t<Body&, SqliteConnection&>>) {
        body(c);
        scope.commit();
    } else {
        auto result = body(c);
        scope.commit();
        return result;
    }
}

template <class Body>
std::invoke_result_t<Body&, SqliteConnection&> Database::transaction(Body&& body) {
    try {
        std::lock_guard lock(mutex_);
        SqliteConnection& c = connection();
        SqliteTransaction scope(c);
        return committed(c, scope, body);
    } catch (const SqliteError& e) {
        note_failure(e);
        throw;
    }
}

template <class Body>
std::invoke_result_t<Body&, SqliteConnection&> Database::read(Body&& body) {
    try {
        const ReadConnectionPool::Lease lease = readers_.acquire();
        SqliteConnection& c = lease.connection();
        SqliteTransaction scope(c, SqliteTransaction::Kind::Deferred);
        return committed(c, scope, body);
    } catch (const SqliteError& e) {
        note_failure(e);
        throw;
    }
}

}  // namespace quarlo
