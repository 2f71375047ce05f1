/*
 * Keeps an ordered list of clipboard entries and steps through it, one active entry at a time.
 * Each entry carries its state inside its record, while index_ follows the active one and equals
 * the list size when nothing is left to paste. Editing commands change entries and then call
 * normalize(), which restores that rule; advance() and skip_current() move on through
 * activate_next_after(). Commands that could disturb a paste in progress are queued by
 * defer_while_pending(), and several first store a snapshot for undo. A change ends in changed(),
 * which also schedules a save when there is a database.
 */
#include "core/stack/clipboard_stack.h"

#include "core/stack/stack_log.h"
#include "core/stack/stack_names.h"
#include "core/store/database.h"
#include "core/tasks/worker_pool.h"

#include <QVariantList>

#include <algorithm>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcStack, "clipboard_stack")

namespace quarlo {
namespace {

const QStringList ADDABLE_ENTITIES = {stack::ENTITY_MANUAL, stack::ENTITY_HISTORY,
                                      stack::ENTITY_PROFILE, stack::ENTITY_FAVORITE};
const QStringList ENTRY_STATES = {stack::STATE_PENDING, stack::STATE_ACTIVE,
                                  stack::STATE_COMPLETED, stack::STATE_SKIPPED};

// Throws instead of returning false: a wrong entity is a caller's mistake, whereas a locked stack
// is an ordinary refusal.
void require_addable_entity(const QString& entity) {
    if (!ADDABLE_ENTITIES.contains(entity))
        throw std::invalid_argument(
            "Locked or unsupported entities cannot be added to Clipboard Stack.");
}

// Nested formats are stored in a record as a list of variants; load_entries() turns them back with
// toMap().
QVariantList as_variant_list(const QList<Record>& records) {
    QVariantList list;
    list.reserve(records.size());
    for (const Record& r : records)
        list.append(r);
    return list;
}

bool is_done_state(const QString& state) {
    return state == stack::STATE_COMPLETED || state == stack::STATE_SKIPPED;
}

}  // namespace

ClipboardStack::ClipboardStack(Database* db, Services services, QObject* parent)
    : QObject(parent), db_(db), services_(services) {
    // Precise timers, because Qt's default coarse type may be off by about five percent of the
    // interval.
    paste_timer_.setSingleShot(true);
    paste_timer_.setTimerType(Qt::PreciseTimer);
    connect(&paste_timer_, &QTimer::timeout, this, &ClipboardStack::on_paste_delay_elapsed);
    release_poll_timer_.setSingleShot(true);
    release_poll_timer_.setTimerType(Qt::PreciseTimer);
    release_poll_timer_.setInterval(KEY_RELEASE_POLL_MS);
    connect(&release_poll_timer_, &QTimer::timeout, this, &ClipboardStack::await_key_release);
    settle_timer_.setSingleShot(true);
    connect(&settle_timer_, &QTimer::timeout, this, &ClipboardStack::serve_requests);
    save_timer_.setSingleShot(true);
    save_timer_.setInterval(SAVE_DELAY_MS);
    connect(&save_timer_, &QTimer::timeout, this, &ClipboardStack::submit_save);

    create_temp_root();
    // Queued, so the handlers run later from this object's event loop and not inside the emit.
    connect(this, &ClipboardStack::direct_paste_requested, this,
            &ClipboardStack::on_direct_paste_requested, Qt::QueuedConnection);
    connect(this, &ClipboardStack::stack_command_requested, this,
            &ClipboardStack::on_stack_command_requested, Qt::QueuedConnection);
    if (db_) {
        restore_session();
        // Only now: the restore itself is not saved again.
        connect(this, &ClipboardStack::changed, this, &ClipboardStack::schedule_save);
    }
}

ClipboardStack::~ClipboardStack() {
    shutdown();
}

// ---- Reading ----

QString ClipboardStack::state_of(const Entry& entry) {
    // A missing or unknown state reads as pending, so an entry with a damaged state can still be
    // reached and pasted.
    const QString state = entry.data.value(record::STACK_STATE).toString();
    return ENTRY_STATES.contains(state) ? state : stack::STATE_PENDING;
}

void ClipboardStack::set_state(Entry& entry, const QString& state) {
    entry.data.insert(record::STACK_STATE, state);
}

// Counts active and pending entries. Zero also holds for an empty stack, which is why completed()
// tests for emptiness separately.
int ClipboardStack::remaining() const {
    int count = 0;
    for (const Entry& entry : entries_) {
        const QString state = state_of(entry);
        count += state == stack::STATE_ACTIVE || state == stack::STATE_PENDING ? 1 : 0;
    }
    return count;
}

int ClipboardStack::completed_count() const {
    return int(std::count_if(entries_.cbegin(), entries_.cend(), [](const Entry& entry) {
        return state_of(entry) == stack::STATE_COMPLETED;
    }));
}

int ClipboardStack::skipped_count() const {
    return int(std::count_if(entries_.cbegin(), entries_.cend(), [](const Entry& entry) {
        return state_of(entry) == stack::STATE_SKIPPED;
    }));
}

bool ClipboardStack::completed() const {
    return !entries_.isEmpty() && remaining() == 0;
}

// The range test comes first because index_ equals the list size when the stack is finished.
bool ClipboardStack::has_active() const {
    return index_ >= 0 && index_ < entries_.size() &&
           state_of(entries_.at(index_)) == stack::STATE_ACTIVE;
}

// Positions shift when entries are removed or moved, while a serial stays with its entry and is
// copied into snapshots too. Gives nothing when the entry is gone.
std::optional<qsizetype> ClipboardStack::position_of(quint64 serial) const {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_.at(i).serial == serial)
            return i;
    }
    return std::nullopt;
}

// With completed entries hidden, places in the result differ from positions in entries_: for
// completed, active the result has one record at 0, whose real position is 1. remove() and move()
// expect the real position.
QList<Record> ClipboardStack::entries(bool visible_only) const {
    QList<Record> out;
    out.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        if (visible_only && !show_completed_ && is_done_state(state_of(entry)))
            continue;
        out.append(entry.data);
    }
    return out;
}

// Builds copies without the progress of this run: stack keys are dropped except the entity, and
// each copy starts as pending. Vault and locked-note entries are left out entirely.
QList<Record> ClipboardStack::profile_entries() const {
    QList<Record> out;
    for (const Entry& entry : entries_) {
        const QString entity = entry.data.value(record::STACK_ENTITY).toString();
        if (entity == QLatin1String("vault") || entity == QLatin1String("locked_note"))
            continue;
        Record copy;
        for (auto it = entry.data.cbegin(); it != entry.data.cend(); ++it) {
            if (!it.key().startsWith(record::STACK_KEY_PREFIX) || it.key() == record::STACK_ENTITY)
                copy.insert(it.key(), it.value());
        }
        copy.insert(record::STACK_STATE, stack::STATE_PENDING);
        out.append(copy);
    }
    return out;
}

// ---- States ----

ClipboardStack::Entry ClipboardStack::prepare_entry(const Record& item, const QString& entity,
                                                    const std::optional<QList<Record>>& formats) {
    require_addable_entity(entity);
    Entry entry{item, next_serial_++};
    entry.data.insert(record::STACK_ENTITY, entity);
    entry.data.insert(record::STACK_STATE, stack::STATE_PENDING);
    // Formats come from the first source that applies: the caller's list, even an empty one; the
    // database, for a history item with an id; or the list already in the item. Anything else
    // becomes an empty list, so the field always holds a list.
    if (formats) {
        entry.data.insert(record::CLIPBOARD_FORMATS, as_variant_list(*formats));
    } else if (const std::optional<qint64> id = record::id(item);
               entity == stack::ENTITY_HISTORY && id && db_) {
        entry.data.insert(record::CLIPBOARD_FORMATS, as_variant_list(db_->get_clipboard_formats(*id)));
    } else if (item.value(record::CLIPBOARD_FORMATS).typeId() != QMetaType::QVariantList) {
        entry.data.insert(record::CLIPBOARD_FORMATS, QVariantList());
    }
    return entry;
}

// Restores the rule of at most one active entry and sets index_ to match. An existing active entry
// wins over `preferred`, and further active ones go back to pending. Without one, a pending entry
// at `preferred` is activated, else the first pending one. With completed, pending, pending and
// preferred 2, the candidate is first 1, then 2; with nothing pending, index_ becomes 3.
void ClipboardStack::normalize(std::optional<qsizetype> preferred) {
    std::optional<qsizetype> first_active;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (state_of(entries_.at(i)) != stack::STATE_ACTIVE)
            continue;
        if (first_active)
            set_state(entries_[i], stack::STATE_PENDING);
        else
            first_active = i;
    }
    if (first_active) {
        index_ = *first_active;
        return;
    }
    qsizetype candidate = entries_.size();
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (state_of(entries_.at(i)) == stack::STATE_PENDING) {
            candidate = i;
            break;
        }
    }
    // An out-of-range preference is ignored, such as the -1 that remove() passes after deleting
    // the last remaining entry.
    if (preferred && *preferred >= 0 && *preferred < entries_.size() &&
        state_of(entries_.at(*preferred)) == stack::STATE_PENDING)
        candidate = *preferred;
    if (candidate < entries_.size())
        set_state(entries_[candidate], stack::STATE_ACTIVE);
    index_ = candidate;
}

// Looks behind `position` first, then wraps to the start, so entries passed over earlier still get
// their turn. Of four entries with position 2, if 3 is completed and 0 pending, 0 becomes active.
// The caller must already have given the old entry its final state, or two would be active.
void ClipboardStack::activate_next_after(qsizetype position) {
    const auto pending_in = [this](qsizetype from, qsizetype to) -> std::optional<qsizetype> {
        for (qsizetype i = from; i < to; ++i) {
            if (state_of(entries_.at(i)) == stack::STATE_PENDING)
                return i;
        }
        return std::nullopt;
    };
    std::optional<qsizetype> next = pending_in(position + 1, entries_.size());
    if (!next)
        next = pending_in(0, entries_.size());
    if (next) {
        set_state(entries_[*next], stack::STATE_ACTIVE);
        index_ = *next;
    } else {
        index_ = entries_.size();
    }
}

bool ClipboardStack::advance(quint64 serial) {
    const std::optional<qsizetype> position = position_of(serial);
    // The entry may have been removed, skipped or completed since the caller noted its serial.
    // Then nothing moves, so one entry cannot advance the stack twice.
    if (!position || state_of(entries_.at(*position)) != stack::STATE_ACTIVE)
        return false;
    set_state(entries_[*position], stack::STATE_COMPLETED);
    activate_next_after(*position);
    Q_EMIT changed();
    return true;
}

// ---- Refusals, deferral and undo ----

bool ClipboardStack::refuse_when_locked() {
    if (!locked_)
        return false;
    Q_EMIT command_rejected(stack::REASON_LOCKED);
    return true;
}

// True means the command was queued, not carried out, and the callers below return true in that
// case. The stored function calls the whole command again, so its lock and range checks are
// repeated on the stack as it is by then.
bool ClipboardStack::defer_while_pending(std::function<void()> command) {
    if (!paste_.pending)
        return false;
    deferred_.push_back(std::move(command));
    return true;
}

// Copying the list is cheap, as QList shares its data until one side changes. show_completed_ is
// not included, so undo leaves the view setting alone.
ClipboardStack::Snapshot ClipboardStack::snapshot() const {
    return {entries_, index_, locked_, profile_id_, profile_name_, paste_delay_ms_};
}

void ClipboardStack::restore(const Snapshot& snapshot) {
    entries_ = snapshot.entries;
    index_ = snapshot.index;
    locked_ = snapshot.locked;
    profile_id_ = snapshot.profile_id;
    profile_name_ = snapshot.profile_name;
    paste_delay_ms_ = std::max<qint64>(0, snapshot.paste_delay_ms);
    // The saved states normally hold an active entry, which normalize() finds again; the saved
    // index is only the preference if there is none.
    normalize(index_);
}

// Must be called before the change and after the checks that can refuse it, otherwise a refused
// command would leave an undo step that does nothing. The oldest snapshot goes first when the
// limit is passed.
void ClipboardStack::record_undo() {
    undo_.push_back(snapshot());
    while (undo_.size() > size_t(UNDO_LIMIT))
        undo_.pop_front();
}

// ---- Operations ----

bool ClipboardStack::add(const Record& item, const QString& entity) {
    if (refuse_when_locked())
        return false;
    Entry entry = prepare_entry(item, entity, std::nullopt);
    // Measured before the append, since the new pending entry would make the count non-zero. On a
    // finished or empty stack the new entry becomes active at once; otherwise the current one
    // stays active, and its position is unaffected by an append.
    const bool was_finished = remaining() == 0;
    entries_.append(std::move(entry));
    if (was_finished)
        normalize(entries_.size() - 1);
    Q_EMIT changed();
    return true;
}

bool ClipboardStack::add_many(const QList<Record>& items, const QString& entity) {
    if (refuse_when_locked())
        return false;
    // Checked before the list is looked at, so a wrong entity throws even for an empty list and
    // before anything is appended.
    require_addable_entity(entity);
    QMap<qint64, QList<Record>> formats;
    if (entity == stack::ENTITY_HISTORY && db_) {
        QList<qint64> ids;
        for (const Record& item : items) {
            if (const std::optional<qint64> id = record::id(item))
                ids.append(*id);
        }
        // One bulk query for all ids, in place of one query per item in prepare_entry().
        if (!ids.isEmpty())
            formats = db_->get_clipboard_formats_bulk(ids);
    }
    if (items.isEmpty())
        return false;
    const bool was_finished = remaining() == 0;
    const qsizetype first = entries_.size();
    for (const Record& item : items) {
        const std::optional<qint64> id = record::id(item);
        // A list is passed even when no formats were found, which keeps prepare_entry() from
        // querying the database again.
        entries_.append(prepare_entry(item, entity, id ? formats.value(*id) : QList<Record>()));
    }
    if (was_finished)
        normalize(first);
    Q_EMIT changed();
    return true;
}

bool ClipboardStack::load_entries(const QList<Record>& items, const StackLoadOptions& options) {
    if (refuse_when_locked())
        return false;
    if (defer_while_pending([this, items, options] { load_entries(items, options); }))
        return true;
    QList<Entry> loaded;
    loaded.reserve(items.size());
    for (const Record& item : items) {
        QList<Record> formats;
        for (const QVariant& format : item.value(record::CLIPBOARD_FORMATS).toList())
            formats.append(format.toMap());
        loaded.append(prepare_entry(item, stack::ENTITY_PROFILE, formats));
    }
    if (options.append) {
        // Appending keeps the undo steps; replacing the list drops them, so undo cannot bring back
        // the stack that was replaced.
        entries_.append(loaded);
    } else {
        entries_ = std::move(loaded);
        undo_.clear();
    }
    profile_id_ = options.profile_id;
    profile_name_ = options.profile_name;
    paste_delay_ms_ = std::max<qint64>(0, options.paste_delay_ms);
    // Set only after the entries are in place; from here on the commands that check the lock are
    // refused.
    locked_ = options.lock_on_load;
    // When appending to a finished stack, index_ is the old size and thus the first new entry:
    // with three done entries, normalize(3) activates position 3. An entry that is still active
    // keeps its place.
    normalize(options.append ? index_ : 0);
    Q_EMIT changed();
    return true;
}

bool ClipboardStack::remove(qsizetype position) {
    if (refuse_when_locked())
        return false;
    if (position < 0 || position >= entries_.size())
        return false;
    if (defer_while_pending([this, position] { remove(position); }))
        return true;
    record_undo();
    // Must be read before removeAt(), which shifts the positions behind it.
    const bool was_active = has_active() && position == index_;
    entries_.removeAt(position);
    // The entry that slid into the gap is preferred: removing active position 1 of four tries the
    // former position 2. If the last one was removed, the new last one is tried. Removing an entry
    // ahead of the active one only shifts index_, say from 3 to 2.
    if (was_active)
        normalize(std::min(position, entries_.size() - 1));
    else if (position < index_)
        --index_;
    index_ = std::min(index_, entries_.size());
    Q_EMIT changed();
    return true;
}

bool ClipboardStack::move(qsizetype source, qsizetype target) {
    if (refuse_when_locked())
        return false;
    if (source < 0 || source >= entries_.size() || target < 0 || target >= entries_.size())
        return false;
    if (defer_while_pending([this, source, target] { move(source, target); }))
        return true;
    // `target` is the position in the finished list, because the entry is taken out first: moving
    // 0 to 2 in A, B, C gives B, C, A. The active state travels with its entry, and normalize()
    // finds its new position.
    Entry entry = entries_.takeAt(source);
    entries_.insert(target, std::move(entry));
    normalize();
    Q_EMIT changed();
    return true;
}

bool ClipboardStack::clear() {
    if (refuse_when_locked())
        return false;
    // A pending paste is cancelled here instead of delaying the command, since no entry is left
    // for it to finish.
    cancel_direct_paste();
    entries_.clear();
    index_ = 0;
    profile_id_.reset();
    profile_name_.clear();
    paste_delay_ms_ = 0;
    undo_.clear();
    Q_EMIT changed();
    return true;
}

bool ClipboardStack::restart() {
    if (defer_while_pending([this] { restart(); }))
        return true;
    if (entries_.isEmpty())
        return false;
    record_undo();
    // The active entry is reset as well; normalize() would otherwise keep it and the run would not
    // begin at the first entry.
    for (Entry& entry : entries_)
        set_state(entry, stack::STATE_PENDING);
    normalize(0);
    Q_EMIT changed();
    return true;
}

bool ClipboardStack::previous() {
    if (defer_while_pending([this] { previous(); }))
        return true;
    const bool active = has_active();
    // The search runs backwards from the active entry, or from the end of a finished stack. With
    // completed, skipped, active it picks the skipped entry at 1.
    const qsizetype end = active ? index_ : entries_.size();
    std::optional<qsizetype> candidate;
    for (qsizetype i = end - 1; i >= 0 && !candidate; --i) {
        if (is_done_state(state_of(entries_.at(i))))
            candidate = i;
    }
    if (!candidate)
        return false;
    record_undo();
    // The current entry goes back to pending before the other becomes active, which keeps a single
    // active entry. It has to happen while index_ still points at it.
    if (active)
        set_state(entries_[index_], stack::STATE_PENDING);
    set_state(entries_[*candidate], stack::STATE_ACTIVE);
    index_ = *candidate;
    Q_EMIT changed();
    return true;
}

bool ClipboardStack::skip_current() {
    if (defer_while_pending([this] { skip_current(); }))
        return true;
    if (!has_active())
        return false;
    record_undo();
    // Marked before moving on, so the entry counts as done and is not offered again when the
    // search wraps round.
    set_state(entries_[index_], stack::STATE_SKIPPED);
    activate_next_after(index_);
    Q_EMIT changed();
    return true;
}

bool ClipboardStack::undo_last_command() {
    if (defer_while_pending([this] { undo_last_command(); }))
        return true;
    if (undo_.empty())
        return false;
    // Taken off the list before restoring, and no new snapshot is recorded, so repeated calls go
    // further back and there is no redo. The lock and the profile return to their saved values
    // too.
    const Snapshot newest = std::move(undo_.back());
    undo_.pop_back();
    restore(newest);
    Q_EMIT changed();
    return true;
}

// An unchanged value emits nothing, which avoids a needless refresh and save.
void ClipboardStack::set_locked(bool locked) {
    if (locked_ == locked)
        return;
    locked_ = locked;
    Q_EMIT changed();
}

void ClipboardStack::set_show_completed(bool show) {
    if (show_completed_ == show)
        return;
    show_completed_ = show;
    Q_EMIT changed();
}

// Changes only which profile the stack is linked to; entries, lock and paste delay stay. The
// signal is sent even when the values are the same.
void ClipboardStack::set_active_profile(std::optional<qint64> profile_id, const QString& name) {
    profile_id_ = profile_id;
    profile_name_ = name;
    Q_EMIT changed();
}

}  // namespace quarlo
