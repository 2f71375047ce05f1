#pragma once
// Sharing one item through the system's share sheet: the payload (and for images and files a
// copy in a new "quarlo_clipboard_share_" folder under the private temporary root) is made on
// a one-thread pool, polled from the interface thread, and handed to the share service.
// Every outcome is shown in the toast of the window that asked; a folder that no share took
// over is removed.

#include "core/store/record_keys.h"
#include "platform/prepared_share_payload.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace quarlo {

class AppPaths;
class WindowsShareService;
class WorkerPool;

class ItemSharing {
public:
    static constexpr int SHARE_POLL_MS = 25;
    static inline const QString SHARE_FOLDER_PREFIX = QStringLiteral("quarlo_clipboard_share_");
    static inline const QString SHARED_IMAGE_NAME = QStringLiteral("Quarlo Clipboard Image.png");

    /// A prepared share: the payload (none when nothing can be shared) and the temporary
    /// folder made for it (empty when none).
    struct Preparation {
        std::optional<PreparedSharePayload> payload;
        QString folder;
    };
    /// The one file to share and the folder made for it; both empty when there is none.
    struct ShareFile {
        QString path;
        QString folder;
    };

    ItemSharing(WindowsShareService& service, AppPaths& paths);
    ~ItemSharing();
    ItemSharing(const ItemSharing&) = delete;
    ItemSharing& operator=(const ItemSharing&) = delete;

    /// Texts and links with text, images with bytes, and exactly one regular file (in the
    /// snapshot, or on disk for an item without one).
    static bool can_share_item(const Record& item);
    /// Appends the share entry to `menu`, enabled exactly when the system has a share sheet
    /// and the item can be shared; a disabled entry says why in its tooltip.
    QAction* add_share_action(QMenu* menu, QWidget* widget, const Record& item);
    /// Starts sharing the item from the window of `widget`; without a share sheet only says
    /// so. Interface thread.
    void share_item(QWidget* widget, const Record& item);

    /// Runs on the share pool. Throws when the payload cannot be prepared (the folder is
    /// removed first).
    Preparation prepare_share_payload(const Record& item) const;
    ShareFile prepare_single_share_file(const Record& item) const;

    /// Stops the pool (a queued preparation is dropped, a running one awaited) and removes
    /// the folders of preparations nobody collected. Later shares are refused.
    void shutdown();
    /// Shares started and not yet finished.
    int shares_in_progress() const { return int(jobs_.size()); }

private:
    struct Job;
    void poll(const std::shared_ptr<Job>& job, QPointer<QWidget> owner);
    void finish(const std::shared_ptr<Job>& job, QWidget* owner);
    QString new_share_folder() const;

    WindowsShareService& service_;
    AppPaths& paths_;
    std::unique_ptr<WorkerPool> pool_;
    std::vector<std::shared_ptr<Job>> jobs_;
    bool shut_down_ = false;
    // Owns the poll timers: none fires after the object is gone.
    QObject timer_context_;
};

}  // namespace quarlo
