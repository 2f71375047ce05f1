#pragma once
// The image editor's one share worker, for every editor window of the process: writes the
// edited image as a PNG into a new "quarlo_clipboard_editor_share_" folder under the private
// temporary root and prepares the share payload, off the interface thread. Each preparation
// is a job the window polls. A prepared folder that nobody takes over is removed when the
// last holder of its job lets go of it, and at shutdown.

#include "platform/prepared_share_payload.h"

#include <QImage>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quarlo {

class AppPaths;
class WorkerPool;

class ImageShareExecutor {
public:
    static inline const QString THREAD_NAME = QStringLiteral("qc-image-share");
    static inline const QString FOLDER_PREFIX = QStringLiteral("quarlo_clipboard_editor_share_");
    static inline const QString FILE_NAME = QStringLiteral("Quarlo Clipboard Image.png");

    class Job {
    public:
        Job() = default;
        /// Removes the prepared folder unless it was taken.
        ~Job();
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;

        bool finished() const;
        /// Once finished: the payload, or none with error() telling why.
        std::optional<PreparedSharePayload> payload() const;
        QString error() const;
        /// The prepared folder, from now on the caller's to remove or hand on.
        QString take_folder();

    private:
        friend class ImageShareExecutor;
        void finish(std::optional<PreparedSharePayload> payload, QString folder, QString error);
        /// Removes the folder and ends the job as failed, unless it has been taken.
        void drop(const QString& error);

        mutable std::mutex mutex_;
        bool finished_ = false;
        std::optional<PreparedSharePayload> payload_;
        QString folder_;
        QString error_;
    };

    explicit ImageShareExecutor(AppPaths& paths);
    /// Shuts down.
    ~ImageShareExecutor();
    ImageShareExecutor(const ImageShareExecutor&) = delete;
    ImageShareExecutor& operator=(const ImageShareExecutor&) = delete;

    /// Queues the preparation of `image`, a copy that owns its pixels. Null once shut down.
    /// Interface thread.
    std::shared_ptr<Job> submit(const QImage& image);
    /// Drops queued preparations, waits for the running one and removes every prepared
    /// folder not yet taken. Later submissions are refused. Interface thread.
    void shutdown();

    /// Writes the image and prepares its payload in a new folder under `temp_root`. Throws
    /// (the folder removed first) with "image_encode_failed" or the share service's error.
    struct Prepared {
        PreparedSharePayload payload;
        QString folder;
    };
    static Prepared prepare_editor_share(const QImage& image, const QString& temp_root);

private:
    AppPaths& paths_;
    std::unique_ptr<WorkerPool> pool_;
    std::vector<std::weak_ptr<Job>> jobs_;
    bool shut_down_ = false;
};

}  // namespace quarlo
