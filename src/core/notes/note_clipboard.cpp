/*
 * Writes notes to the clipboard and later empties it if the note is still there. Each scheduled
 * clear keeps a digest and the clipboard's change counter: an unchanged counter settles the matter
 * without a read, otherwise the current text is hashed and compared. Timers lead to a read on the
 * worker, while clear_pending_now() reads on the calling thread. Both the copy and the clear are
 * written inside the guard.
 */
#include "core/notes/note_clipboard.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <utility>

#include "core/capture/self_copy_guard.h"
#include "core/tasks/background_task_runner.h"
#include "platform/clipboard_access.h"
#include "utils/constants.h"

Q_LOGGING_CATEGORY(lcNoteClipboard, "vault_window")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

// Pending clears keep this digest in place of the note, so its text does not stay in memory for
// the length of the delay.
QByteArray note_text_digest(const QString& text) {
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

}  // namespace

NoteClipboard::NoteClipboard(ClipboardAccess& clipboard, SelfCopyGuard& guard, QObject* parent)
    : QObject(parent),
      clipboard_(clipboard),
      guard_(guard),
      reader_(std::make_unique<BackgroundTaskRunner>(this)) {}

NoteClipboard::~NoteClipboard() {
    // Read jobs use this object through read_text_here(), so the runner is shut down while the
    // members still exist.
    reader_->shutdown();
}

bool NoteClipboard::copy_secret(const QString& text) {
    bool written = false;
    guard_.suppress_clipboard_write(clipboard_, u"vault-copy"_s, text.toUtf8(), [&] {
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        data->setData(QString::fromLatin1(SECRET_HINT_FORMAT), "secret");
        written = clipboard_.write(std::move(data));
    });
    return written;
}

void NoteClipboard::schedule_clear(const QString& text, std::chrono::milliseconds delay) {
    // Each clear has its own id, so several can wait side by side, even for the same text.
    const int id = next_id_++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5% early
    connect(timer, &QTimer::timeout, this, [this, id] { on_due(id); });
    // The counter is read here and not at the copy, so call this straight after copy_secret(). A
    // copy made in between would be taken for the note and cleared.
    pending_.insert(id, {note_text_digest(text), clipboard_.sequence_number(), timer});
    timer->start(delay);
}

void NoteClipboard::on_due(int id) {
    const PendingClear due = pending_.take(id);
    // The first test matters where there is no counter: two empty optionals compare equal, and the
    // clipboard would be cleared without a look at its text.
    due.timer->deleteLater();
    // Nothing has changed the clipboard since the copy: it still holds the note.
    if (due.sequence && clipboard_.sequence_number() == due.sequence) {
        clear_now();
        return;
    }
    check_and_clear(due.digest);
}

void NoteClipboard::check_and_clear(const QByteArray& digest) {
    // The counter is read before the text so that a change during the read shows. If it was 7 at
    // the request and is 8 when the text arrives, the text may be out of date and the check starts
    // over.
    const std::optional<quint64> before = clipboard_.sequence_number();
    read_text(this, [this, digest, before](std::optional<QString> text) {
        // A copy made while the text was read: look at the new content instead.
        if (before && clipboard_.sequence_number() != before) {
            check_and_clear(digest);
            return;
        }
        // No text, whether from a failed read, an oversized text or other content, leaves the
        // clipboard as it is.
        if (text && note_text_digest(*text) == digest)
            clear_now();
    });
}

void NoteClipboard::clear_pending_now() {
    const QHash<int, PendingClear> pending = std::exchange(pending_, {});
    // Holds the digest of the current text so that several pending clears share one read. It is
    // dropped after a digest match clears the clipboard, since the content is then different.
    std::optional<QByteArray> current;
    for (const PendingClear& due : pending) {
        // The entry has already left pending_, so a later timeout would make on_due() take an
        // empty record with a null timer.
        due.timer->stop();
        due.timer->deleteLater();
        if (due.sequence && clipboard_.sequence_number() == due.sequence) {
            clear_now();
            continue;
        }
        if (!current)
            current = note_text_digest(read_text_here().value_or(QString()));
        if (*current == due.digest) {
            clear_now();
            current.reset();
        }
    }
}

void NoteClipboard::clear_now() {
    try {
        guard_.suppress_clipboard_write(clipboard_, u"vault-clear"_s, std::nullopt, [this] {
            clipboard_.write(std::make_unique<QMimeData>());
        });
    } catch (const std::exception& e) {
        qCWarning(lcNoteClipboard, "Clipboard could not be cleared: %s", e.what());
    }
}

std::optional<QString> NoteClipboard::read_text_here() {
    const std::unique_ptr<ClipboardReader> reader = clipboard_.open();
    if (!reader)
        return std::nullopt;
    // A note holds no more than a history item; a larger text is not taken half.
    const std::optional<QByteArray> bytes = reader->data(u"text/plain"_s, MAX_ITEM_SIZE);
    if (!bytes || bytes->size() > MAX_ITEM_SIZE)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

void NoteClipboard::read_text(QObject* context, std::function<void(std::optional<QString>)> done) {
    // The context may be destroyed while the worker reads; `done` is then dropped without being
    // called. A null context has the same effect.
    const QPointer<QObject> guard_context(context);
    const auto deliver = [guard_context, done](std::optional<QString> text) {
        if (guard_context)
            done(std::move(text));
    };
    const bool queued = reader_->submit(
        [this]() -> QVariant {
            const std::optional<QString> text = read_text_here();
            // An invalid QVariant stands for no text, which keeps it apart from an empty string, a
            // valid value.
            return text ? QVariant(*text) : QVariant();
        },
        [deliver](const QVariant& result) {
            deliver(result.isValid() ? std::optional<QString>(result.toString()) : std::nullopt);
        },
        [deliver](const QString& error) {
            qCWarning(lcNoteClipboard, "Clipboard could not be read: %s", qUtf8Printable(error));
            deliver(std::nullopt);
        });
    // When the runner refuses the job, `done` is called before read_text() returns, so callers
    // must be ready for that.
    if (!queued)
        deliver(std::nullopt);
}

}  // namespace quarlo
