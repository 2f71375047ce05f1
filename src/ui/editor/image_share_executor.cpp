/*
 * Writes an image as PNG into a temporary folder of its own on a single worker thread and returns
 * a job that the caller can poll. The worker stores its result through finish, and the job's
 * accessors read it under the same mutex. The job owns the folder and deletes it with its last
 * holder, unless take_folder has handed it on. The executor keeps weak references, so it never
 * keeps a job alive, but shutdown can still reach those in use.
 */
#include "ui/editor/image_share_executor.h"

#include "core/share/windows_share_service.h"
#include "core/tasks/worker_pool.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <exception>
#include <stdexcept>
#include <utility>

namespace quarlo {
namespace {

void remove_editor_share_folder(const QString& folder) {
    // An empty path means the current directory to QDir, so without this test the working
    // directory would be deleted.
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

}  // namespace

// No lock is needed: the last reference is gone, so no other thread can use the job.
ImageShareExecutor::Job::~Job() {
    remove_editor_share_folder(folder_);
}

bool ImageShareExecutor::Job::finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

std::optional<PreparedSharePayload> ImageShareExecutor::Job::payload() const {
    std::lock_guard lock(mutex_);
    return payload_;
}

QString ImageShareExecutor::Job::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

// Leaves the job's folder empty, so neither drop nor the destructor deletes it; from then on the
// caller has to remove it.
QString ImageShareExecutor::Job::take_folder() {
    std::lock_guard lock(mutex_);
    return std::exchange(folder_, QString());
}

void ImageShareExecutor::Job::finish(std::optional<PreparedSharePayload> payload, QString folder,
                                     QString error) {
    // All fields change under one lock, so whoever sees finished() return true also finds the
    // matching payload or error.
    std::lock_guard lock(mutex_);
    payload_ = std::move(payload);
    folder_ = std::move(folder);
    error_ = std::move(error);
    finished_ = true;
}

void ImageShareExecutor::Job::drop(const QString& error) {
    std::lock_guard lock(mutex_);
    remove_editor_share_folder(std::exchange(folder_, QString()));
    // A job that already failed keeps its own error; an unfinished or successful one loses its
    // payload and gets the new text.
    if (!finished_ || payload_) {
        payload_.reset();
        error_ = error;
    }
    finished_ = true;
}

ImageShareExecutor::ImageShareExecutor(AppPaths& paths) : paths_(paths) {}

ImageShareExecutor::~ImageShareExecutor() {
    shutdown();
}

ImageShareExecutor::Prepared ImageShareExecutor::prepare_editor_share(const QImage& image,
                                                                       const QString& temp_root) {
    if (temp_root.isEmpty())
        throw std::runtime_error("no private temporary folder");
    QTemporaryDir dir(QDir(temp_root).filePath(FOLDER_PREFIX + QStringLiteral("XXXXXX")));
    if (!dir.isValid())
        throw std::runtime_error(dir.errorString().toStdString());
    const QString path = dir.filePath(FILE_NAME);
    QFile file(path);
    // NewOnly refuses to overwrite an existing file, and the permissions are limited to the owner.
    // On failure the file closes before the folder is removed, because it was declared after it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !QImageWriter(&file, "png").write(image) || !file.flush())
        throw std::runtime_error("image_encode_failed");  // the folder goes with `dir`
    file.close();
    const PreparedSharePayload payload =
        WindowsShareService::prepare({QStringLiteral("image"), FILE_NAME, {}, {}, path});
    // Only now does the folder outlive this function; if prepare throws, it's still removed.
    dir.setAutoRemove(false);
    return {payload, dir.path()};
}

std::shared_ptr<ImageShareExecutor::Job> ImageShareExecutor::submit(const QImage& image) {
    if (shut_down_)
        return nullptr;
    if (!pool_)
        pool_ = std::make_unique<WorkerPool>(THREAD_NAME, 1);
    std::erase_if(jobs_, [](const std::weak_ptr<Job>& job) { return job.expired(); });
    auto job = std::make_shared<Job>();
    // Read on the calling thread, so the worker never touches paths_.
    const QString root = paths_.private_temp_root();
    // The image is captured by value; its pixels are shared until one side changes them, so later
    // edits don't reach the worker.
    const bool queued = pool_->submit([job, image, root] {
        try {
            Prepared prepared = prepare_editor_share(image, root);
            job->finish(std::move(prepared.payload), std::move(prepared.folder), {});
        } catch (const std::exception& e) {
            job->finish(std::nullopt, {}, QString::fromUtf8(e.what()));
        }
    });
    if (!queued)
        return nullptr;
    jobs_.push_back(job);
    return job;
}

void ImageShareExecutor::shutdown() {
    // Set first and never cleared, so submit returns null from here on.
    shut_down_ = true;
    if (pool_)
        pool_->shutdown();
    for (const std::weak_ptr<Job>& held : jobs_) {
        // Expired jobs give null here; their destructor has already removed the folder.
        if (const std::shared_ptr<Job> job = held.lock())
            job->drop(QStringLiteral("shutdown"));
    }
    jobs_.clear();
}

}  // namespace quarlo
