#pragma once
// The folders under the private cache root into which file snapshots are restored, so that
// the clipboard or a drop can offer the files themselves. A snapshot restored before whose
// files are still as they were restored is offered again from the same folder; at most
// FOLDER_LIMIT folders are kept (the oldest goes first, but never the one whose files the
// clipboard offers), all go at exit, and what runs that are gone left behind goes at the
// next start, except folders whose files the clipboard still offers: those stay until the
// clipboard is replaced. Interface thread only, except where said.

#include "core/capture/restored_tree.h"
#include "utils/held_folder.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quarlo {

class AppPaths;
class ClipboardAccess;
class ClipboardReader;
class WorkerPool;

class RestoredSnapshots : public QObject {
    Q_OBJECT

public:
    static constexpr int FOLDER_LIMIT = 20;

    RestoredSnapshots(ClipboardAccess& clipboard, AppPaths& paths);
    /// Waits for the start-up sweep; the folders stay (remove_all deletes them).
    ~RestoredSnapshots() override;

    struct Restored {
        QString folder;
        QStringList roots;  ///< empty when the snapshot restored nothing
    };

    /// The snapshot's files in a folder of their own, named `prefix` and a random suffix.
    /// Throws FileSnapshotError or std::runtime_error; a folder that restored nothing is not
    /// kept.
    Restored restore(const QByteArray& blob, const QString& prefix);
    /// Into the caller's own `folder`, which then holds the snapshot alone. Throws.
    QStringList restore_into(const QByteArray& blob, const QString& folder);
    /// The clipboard now offers files of `folder` (returned by restore): it is kept while
    /// it does.
    void note_on_clipboard(const QString& folder);
    /// Deletes every folder kept, the start-up sweep's too; at exit.
    void remove_all();
    /// At start, on a thread of its own: deletes the restored folders of runs that are gone,
    /// keeping those the clipboard offers files from until it is replaced.
    void sweep_leftovers();
    /// The folders of restore(), oldest use first.
    QStringList folders() const;
    /// Folders the sweep kept because the clipboard offered their files.
    QStringList kept_for_clipboard() const;

private:
    struct Extraction {
        QByteArray digest;
        QStringList roots;
        RestoredTree tree;
    };
    struct Pooled {
        HeldFolder folder;
        Extraction extraction;
    };

    static Extraction extract(const QByteArray& blob, const QByteArray& digest, const QString& folder);
    static bool intact(const Extraction& extraction, const QString& folder);
    bool on_clipboard(const QString& folder) const;
    void evict();
    void sweep();
    void release_replaced();
    /// The local files the clipboard offers; nullopt when that cannot be told.
    std::optional<QStringList> clipboard_files();
    WorkerPool& worker();

    ClipboardAccess& clipboard_;
    AppPaths& paths_;
    std::vector<Pooled> pool_;
    std::map<QString, Extraction> given_;
    QString on_clipboard_folder_;
    std::optional<quint64> on_clipboard_sequence_;
    mutable std::mutex kept_mutex_;
    std::vector<HeldFolder> kept_;
    std::mutex reader_mutex_;
    ClipboardReader* reading_ = nullptr;
    bool stopping_ = false;
    std::unique_ptr<WorkerPool> worker_;
};

}  // namespace quarlo
