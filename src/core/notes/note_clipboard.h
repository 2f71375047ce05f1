#pragma once
// The clipboard as Locked Notes use it: a copied note is marked secret and kept out of the
// history, and a clear scheduled after a copy empties the clipboard only while it still holds
// that note. The entry point owns the one instance over its clipboard, so pending clears
// outlive the window that asked for them: they fire after it has closed and run at once
// when the program quits. Reads of the clipboard go to a worker, so an owner that does not
// answer never stalls the interface.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace quarlo {

class BackgroundTaskRunner;
class ClipboardAccess;
class SelfCopyGuard;

class NoteClipboard : public QObject {
    Q_OBJECT

public:
    NoteClipboard(ClipboardAccess& clipboard, SelfCopyGuard& guard, QObject* parent = nullptr);
    ~NoteClipboard() override;

    /// Puts the text on the clipboard with the secret hint other clipboard managers honour,
    /// inside the guard so capture skips it. False when the write failed.
    bool copy_secret(const QString& text);
    /// After `delay`, clears the clipboard when its text is still `text`.
    void schedule_clear(const QString& text, std::chrono::milliseconds delay);
    /// Checks and clears every pending clear now, on this thread (at quit; the check may
    /// wait for the clipboard's owner).
    void clear_pending_now();
    int pending_clears() const { return int(pending_.size()); }

    /// The clipboard's text, read on a worker and handed to `done` on this thread while
    /// `context` exists; nullopt when it holds no text.
    void read_text(QObject* context, std::function<void(std::optional<QString>)> done);

private:
    struct PendingClear {
        QByteArray digest;
        std::optional<quint64> sequence;  // right after the copy
        QTimer* timer = nullptr;
    };

    void on_due(int id);
    void check_and_clear(const QByteArray& digest);
    void clear_now();
    std::optional<QString> read_text_here();

    ClipboardAccess& clipboard_;
    SelfCopyGuard& guard_;
    std::unique_ptr<BackgroundTaskRunner> reader_;
    QHash<int, PendingClear> pending_;
    int next_id_ = 0;
};

}  // namespace quarlo
