/*
 * Extracts snapshots into held folders and reuses a folder while its content still matches.
 * restore() looks for a pooled folder by digest, compares its tree, refills it or creates a new
 * one, and puts it at the end of the pool, which evict() shortens from the front. restore_into()
 * does the same for a folder the caller names, which is remembered but not pooled. On the worker,
 * sweep() adopts leftover folders and keeps those the clipboard may still offer until
 * release_replaced() finds them replaced. kept_ is guarded by kept_mutex_, reading_ and stopping_
 * by reader_mutex_; the pool has no lock.
 */
#include "core/capture/restored_snapshots.h"

#include "core/capture/clipboard_file_list.h"
#include "core/capture/file_snapshot_extract.h"
#include "core/tasks/worker_pool.h"
#include "platform/app_paths.h"
#include "platform/clipboard_access.h"
#include "utils/temporary_names.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcRestored, "restored_snapshots")

namespace quarlo {
namespace {

constexpr qsizetype MAX_OFFERED_FILES_BYTES = 4 * 1048576;

QByteArray snapshot_sha256(const QByteArray& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.constData(), std::size_t(bytes.size()), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("cannot take the snapshot's digest");
    return QByteArray(reinterpret_cast<const char*>(digest), int(size));
}

// What tells one snapshot from another. The archive's central directory lists every entry
// with its name, sizes, CRC-32, time and attributes: with the archive's size it does so
// without reading hundreds of MiB of content. An archive whose directory is not found that
// way (zip64, damaged) is digested whole.
QByteArray digest_of(const QByteArray& blob) {
    constexpr qsizetype END_RECORD = 22;
    const auto* bytes = reinterpret_cast<const uchar*>(blob.constData());
    const auto u16 = [bytes](qsizetype at) { return quint32(bytes[at]) | quint32(bytes[at + 1]) << 8; };
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    const qsizetype last = blob.size() - END_RECORD;
    // The end record is 22 bytes plus a comment of up to 65535, so the search goes back that far.
    // Under 22 bytes `last` is negative and the whole blob is digested.
    for (qsizetype at = last; at >= 0 && at >= last - 0xFFFF; --at) {
        // The signature may also turn up inside other bytes, so the comment length must lead
        // exactly to the end: in 1000 bytes with a 10-byte comment, 968 + 22 + 10 fits.
        if (u32(at) != 0x06054b50 || at + END_RECORD + qsizetype(u16(at + 20)) != blob.size())
            continue;
        const qint64 size = u32(at + 12);
        const qint64 offset = u32(at + 16);
        // All-ones fields point to zip64, and a directory cannot reach past the start of this
        // record; both cases fall through to the whole digest.
        if (u16(at + 10) == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF || offset + size > at)
            break;
        // For 1000 bytes with the directory at 900 this digests "1000:" and the last 100 bytes;
        // the "directory:" and "whole:" labels keep the two kinds from matching.
        return "directory:" + snapshot_sha256(QByteArray::number(blob.size()) + ':' + blob.mid(offset, blob.size() - offset));
    }
    return "whole:" + snapshot_sha256(blob);
}

// The folder stays (and stays held); only what is inside goes.
void empty_folder(const QString& folder) {
    const QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // isDir() follows links, so a link to a folder is removed as a link and its target's
        // content stays.
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

// The local files `reader` offers; nullopt when that cannot be told.
std::optional<QStringList> offered_files(ClipboardReader& reader) {
    std::optional<QStringList> files = read_offered_paths(reader, MAX_OFFERED_FILES_BYTES);
    if (files) {
        // offers_files_in() compares text, so "/a/b/../c" has to become "/a/c" first.
        for (QString& file : *files)
            file = QDir::cleanPath(file);
    }
    return files;
}

bool offers_files_in(const QStringList& files, const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return std::any_of(files.begin(), files.end(), [&](const QString& file) {
        // The offered path may name the folder as given or with links resolved, so both are tried;
        // the canonical one is empty once the folder is gone. The slash keeps "/c/q-1" from
        // matching "/c/q-12/x".
        for (const QString& base : {folder, canonical}) {
            if (!base.isEmpty() && (file == base || file.startsWith(base + QLatin1Char('/'))))
                return true;
        }
        return false;
    });
}

}  // namespace

RestoredSnapshots::RestoredSnapshots(ClipboardAccess& clipboard, AppPaths& paths)
    : clipboard_(clipboard), paths_(paths) {}

RestoredSnapshots::~RestoredSnapshots() {
    if (worker_)
        worker_->shutdown();
}

RestoredSnapshots::Extraction RestoredSnapshots::extract(const QByteArray& blob, const QByteArray& digest,
                                                         const QString& folder) {
    Extraction extraction;
    extraction.digest = digest;
    extraction.roots = extract_file_snapshot(blob, folder);
    // Taken after the files are written, so that intact() later compares with the folder as
    // restored.
    extraction.tree = RestoredTree::of(folder);
    return extraction;
}

bool RestoredSnapshots::intact(const Extraction& extraction, const QString& folder) {
    // An empty recorded tree never counts as intact, even against an equally empty one.
    return !extraction.tree.empty() && RestoredTree::of(folder) == extraction.tree;
}

RestoredSnapshots::Restored RestoredSnapshots::restore(const QByteArray& blob, const QString& prefix) {
    const QByteArray digest = digest_of(blob);
    const auto same = std::find_if(pool_.begin(), pool_.end(),
                                   [&](const Pooled& p) { return p.extraction.digest == digest; });
    if (same != pool_.end()) {
        // Taken out of the pool first, so a failed refill leaves no entry for the removed folder.
        // A reused folder keeps its name, whatever `prefix` says.
        Pooled pooled = std::move(*same);
        pool_.erase(same);
        const QString folder = pooled.folder.path();
        if (!intact(pooled.extraction, folder)) {
            // Changed since it was restored: restored again, in the same place.
            try {
                empty_folder(folder);
                pooled.extraction = extract(blob, digest, folder);
            } catch (...) {
                pooled.folder.remove();
                throw;
            }
        }
        const QStringList roots = pooled.extraction.roots;
        // The end of the pool is the latest use: restoring A from A, B, C leaves B, C, A.
        pool_.push_back(std::move(pooled));
        return {folder, roots};
    }

    // Restored files can be large: never into a shared or memory-backed folder.
    const QString root = paths_.private_cache_root();
    if (root.isEmpty())
        throw std::runtime_error("no private cache folder");
    HeldFolder folder = HeldFolder::create(root, prefix);
    Extraction extraction;
    try {
        extraction = extract(blob, digest, folder.path());
    } catch (...) {
        folder.remove();
        throw;
    }
    const QString path = folder.path();
    // No roots means nothing to offer: the folder is removed and not pooled, so callers must check
    // the roots before using the returned path.
    if (extraction.roots.isEmpty()) {
        folder.remove();
        return {path, {}};
    }
    const QStringList roots = extraction.roots;
    pool_.push_back({std::move(folder), std::move(extraction)});
    evict();
    return {path, roots};
}

QStringList RestoredSnapshots::restore_into(const QByteArray& blob, const QString& folder) {
    const QByteArray digest = digest_of(blob);
    const auto known = given_.find(folder);
    if (known != given_.end() && known->second.digest == digest && intact(known->second, folder))
        return known->second.roots;
    // Forgotten before the content goes, so if extract() throws, the next call starts afresh.
    // Whatever else lies in the folder is deleted too.
    given_.erase(folder);
    QDir(folder).removeRecursively();
    Extraction extraction = extract(blob, digest, folder);
    const QStringList roots = extraction.roots;
    given_.emplace(folder, std::move(extraction));
    return roots;
}

void RestoredSnapshots::note_on_clipboard(const QString& folder) {
    on_clipboard_folder_ = folder;
    on_clipboard_sequence_ = clipboard_.sequence_number();
}

bool RestoredSnapshots::on_clipboard(const QString& folder) const {
    if (folder != on_clipboard_folder_)
        return false;
    // Without a change counter the last folder written stays, to be safe.
    return !on_clipboard_sequence_ || on_clipboard_sequence_ == clipboard_.sequence_number();
}

void RestoredSnapshots::evict() {
    while (int(pool_.size()) > FOLDER_LIMIT) {
        // The front is the longest unused. With a limit of 3 and A, B, C, D pooled, A goes, or B
        // while A is on the clipboard.
        const auto oldest = std::find_if(pool_.begin(), pool_.end(),
                                         [this](const Pooled& p) { return !on_clipboard(p.folder.path()); });
        if (oldest == pool_.end())
            return;
        oldest->folder.remove();
        pool_.erase(oldest);
    }
}

std::optional<QStringList> RestoredSnapshots::clipboard_files() {
    std::unique_ptr<ClipboardReader> reader = clipboard_.open();
    if (!reader)
        return std::nullopt;
    {
        // Checking and registering under one lock leaves no gap: remove_all() either finds the
        // reader to cancel or has set stopping_ already. reading_ holds one reader, so calls must
        // not overlap.
        std::lock_guard lock(reader_mutex_);
        if (stopping_)
            return std::nullopt;
        reading_ = reader.get();
    }
    // Read without the lock, or remove_all() could not get in to cancel.
    std::optional<QStringList> files = offered_files(*reader);
    // The pointer is cleared before the reader is destroyed, and a read cut short by the exit
    // counts as unknown, not as an empty list.
    std::lock_guard lock(reader_mutex_);
    reading_ = nullptr;
    return stopping_ ? std::nullopt : files;
}

void RestoredSnapshots::remove_all() {
    {
        // A read waiting on a slow clipboard owner ends now: the exit does not wait for it.
        std::lock_guard lock(reader_mutex_);
        stopping_ = true;
        if (reading_)
            reading_->cancel();
    }
    // The worker is shut down before the folders go, since its tasks add to and remove from kept_.
    if (worker_)
        worker_->shutdown();
    while (!pool_.empty()) {
        pool_.back().folder.remove();
        pool_.pop_back();
    }
    // Folders given to restore_into() are only forgotten here; their files stay.
    given_.clear();
    on_clipboard_folder_.clear();
    std::lock_guard lock(kept_mutex_);
    for (HeldFolder& folder : kept_)
        folder.remove();
    kept_.clear();
}

QStringList RestoredSnapshots::folders() const {
    QStringList out;
    for (const Pooled& p : pool_)
        out.append(p.folder.path());
    return out;
}

QStringList RestoredSnapshots::kept_for_clipboard() const {
    std::lock_guard lock(kept_mutex_);
    QStringList out;
    for (const HeldFolder& folder : kept_)
        out.append(folder.path());
    return out;
}

WorkerPool& RestoredSnapshots::worker() {
    if (!worker_)
        worker_ = std::make_unique<WorkerPool>(QStringLiteral("qc-restored"), 1);
    return *worker_;
}

void RestoredSnapshots::sweep_leftovers() {
    worker().submit([this] { sweep(); });
    connect(&clipboard_, &ClipboardAccess::changed, this, [this] {
        std::unique_lock lock(kept_mutex_);
        if (kept_.empty())
            return;
        lock.unlock();
        worker().submit([this] { release_replaced(); });
    });
}

void RestoredSnapshots::sweep() {
    const QString root = paths_.private_cache_root();
    if (root.isEmpty())
        return;
    // Read once, before any folder is looked at; nullopt keeps each adopted folder below, as it
    // may still be on offer.
    const std::optional<QStringList> offered = clipboard_files();
    int removed = 0;
    int kept = 0;
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        if (!is_temporary_folder_name(name))
            continue;
        // A folder a live run holds stays, whichever run it is.
        std::optional<HeldFolder> folder = HeldFolder::adopt(QDir(root).filePath(name));
        if (!folder)
            continue;
        if (!offered || offers_files_in(*offered, folder->path())) {
            std::lock_guard lock(kept_mutex_);
            kept_.push_back(std::move(*folder));
            ++kept;
        } else {
            folder->remove();
            ++removed;
        }
    }
    if (removed || kept)
        qCInfo(lcRestored, "Restored files of earlier runs: %d folder(s) removed, %d kept while on the clipboard.",
               removed, kept);
}

void RestoredSnapshots::release_replaced() {
    const std::optional<QStringList> offered = clipboard_files();
    // An unknown clipboard releases nothing; the kept folders wait for a later change.
    if (!offered)
        return;
    std::lock_guard lock(kept_mutex_);
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (offers_files_in(*offered, it->path())) {
            ++it;
            continue;
        }
        it->remove();
        it = kept_.erase(it);
    }
}

}  // namespace quarlo
