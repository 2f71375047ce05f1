/*
 * Prepares one item for the system's share sheet off the interface thread and hands it over.
 * share_item queues a job on a single worker, which turns the record into a payload; a timer on
 * the interface thread polls that job, and finish passes the payload and its folder to the share
 * service or says what went wrong. Worker and interface thread exchange results only through the
 * job, under its mutex. Shutdown ends the worker first and then clears up after jobs that were
 * never collected.
 */
#include "ui/items/item_sharing.h"

#include "core/capture/file_snapshot_extract.h"
#include "core/capture/paths_from_text.h"
#include "core/share/windows_share_service.h"
#include "core/tasks/worker_pool.h"
#include "platform/app_paths.h"
#include "ui/items/toast_owner.h"
#include "ui/kit/icons.h"
#include "utils/constants.h"
#include "utils/link_recognition.h"
#include "utils/translator.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLoggingCategory>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <mutex>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcItemShare, "item_card")

namespace quarlo {
namespace {

QString share_text(const char* key) {
    return i18n::get(QString::fromLatin1(key));
}

// An empty name must stop here: QDir of an empty path means the working directory, whose contents
// removeRecursively would delete.
void remove_share_folder(const QString& folder) {
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

}  // namespace

struct ItemSharing::Job {
    std::mutex mutex;
    // Set last, under the mutex; once it reads true the worker writes nothing more here, so
    // finish() may read the rest without locking.
    bool done = false;
    Preparation result;
    std::optional<QString> error;
};

ItemSharing::ItemSharing(WindowsShareService& service, AppPaths& paths)
    : service_(service), paths_(paths) {}

ItemSharing::~ItemSharing() {
    // The queued tasks hold a bare `this`, so the worker must have ended before the members are
    // destroyed.
    shutdown();
}

bool ItemSharing::can_share_item(const Record& item) {
    const QString type = record::text_or(item.value(record::CONTENT_TYPE), QStringLiteral("text"));
    const QString text = record::text_or_empty(item.value(record::CONTENT_TEXT));
    const QByteArray blob = item.value(record::CONTENT_BLOB).toByteArray();
    if (type == QStringLiteral("link") || type == QStringLiteral("text"))
        return !text.trimmed().isEmpty();
    // Stored bytes decide before the text does: a snapshot with two roots is refused even when its
    // text names one existing file.
    if (!blob.isEmpty())
        return type == QStringLiteral("image") || snapshot_has_single_file_root(blob);
    const QStringList paths = paths_from_text(text);
    return paths.size() == 1 && QFileInfo(paths.first()).isFile();
}

QAction* ItemSharing::add_share_action(QMenu* menu, QWidget* widget, const Record& item) {
    auto* action = new QAction(ui_icon(QStringLiteral("share")),
                               share_text("item_card.actions.share"), menu);
    const bool available = service_.available();
    const bool can_share = available && can_share_item(item);
    action->setEnabled(can_share);
    if (!can_share) {
        const QString why = share_text(available ? "item_card.messages.share_single_file_only"
                                                 : "item_card.messages.share_requires_install");
        action->setToolTip(why);
        action->setStatusTip(why);
        action->setWhatsThis(why);
        // QMenu shows no action tooltips by default; without this the reason would stay hidden.
        menu->setToolTipsVisible(true);
    }
    // The entry keeps its own copy of the record and only a guarded pointer to the widget: if the
    // widget is gone by the time of the click, nothing happens.
    QPointer<QWidget> target(widget);
    QObject::connect(action, &QAction::triggered, menu, [this, target, item] {
        if (target)
            share_item(target, item);
    });
    menu->addAction(action);
    return action;
}

QString ItemSharing::new_share_folder() const {
    // Share copies stay in the per-user private root, never in a shared folder.
    const QString root = paths_.private_temp_root();
    if (root.isEmpty())
        throw std::runtime_error("no private temporary folder");
    QTemporaryDir dir(QDir(root).filePath(SHARE_FOLDER_PREFIX + QStringLiteral("XXXXXX")));
    if (!dir.isValid())
        throw std::runtime_error(dir.errorString().toStdString());
    // Otherwise the folder would vanish with this local object, before anything is written into
    // it.
    dir.setAutoRemove(false);
    return dir.path();
}

ItemSharing::ShareFile ItemSharing::prepare_single_share_file(const Record& item) const {
    const QString type = record::text_or(item.value(record::CONTENT_TYPE), QStringLiteral("text"));
    const QByteArray blob = item.value(record::CONTENT_BLOB).toByteArray();
    if (type == QStringLiteral("image") && !blob.isEmpty()) {
        // Decoding comes before the folder is made, so bytes that are no image leave nothing to
        // remove. The copy is written as PNG whatever the stored format.
        const QImage image = QImage::fromData(blob);
        if (image.isNull())
            return {};
        const QString folder = new_share_folder();
        const QString path = QDir(folder).filePath(SHARED_IMAGE_NAME);
        QFile file(path);
        // NewOnly refuses an existing file and the permissions ask for owner access only; flush
        // brings a late write error out here, while the copy can still be dropped.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            !image.save(&file, "PNG") || !file.flush()) {
            // Windows does not delete a file that is still open, so it is closed before its folder
            // goes.
            file.close();
            remove_share_folder(folder);
            return {};
        }
        return {path, folder};
    }
    if (!blob.isEmpty()) {
        if (!snapshot_has_single_file_root(blob))
            return {};
        const QString folder = new_share_folder();
        try {
            const QStringList restored = extract_file_snapshot(blob, folder);
            // isFile follows links, so a link to a file would pass it; hence the separate symlink
            // test.
            if (restored.size() == 1 && QFileInfo(restored.first()).isFile() &&
                !QFileInfo(restored.first()).isSymLink())
                return {restored.first(), folder};
        } catch (const std::exception& e) {
            qCWarning(lcItemShare, "Share snapshot extraction failed: %s", e.what());
        }
        remove_share_folder(folder);
        return {};
    }
    // A file on disk is shared where it lies; the empty folder tells the later steps that there is
    // nothing of ours to delete.
    const QStringList paths = paths_from_text(record::text_or_empty(item.value(record::CONTENT_TEXT)));
    if (paths.size() == 1 && QFileInfo(paths.first()).isFile())
        return {paths.first(), {}};
    return {};
}

ItemSharing::Preparation ItemSharing::prepare_share_payload(const Record& item) const {
    const QString type = record::text_or(item.value(record::CONTENT_TYPE), QStringLiteral("text"));
    const QString text = record::text_or_empty(item.value(record::CONTENT_TEXT));
    QString title = record::text_or_empty(item.value(record::DISPLAY_TITLE));
    if (title.isEmpty())
        title = QString::fromUtf8(APP_NAME);

    WindowsSharePayload payload;
    QString folder;
    if (type == QStringLiteral("image") || type == QStringLiteral("filepath")) {
        const ShareFile file = prepare_single_share_file(item);
        if (file.path.isEmpty())
            return {};
        folder = file.folder;
        const QString name = QFileInfo(file.path).fileName();
        payload = {type == QStringLiteral("image") ? QStringLiteral("image") : QStringLiteral("file"),
                   name.isEmpty() ? title : name, {}, {}, file.path};
    } else if (type == QStringLiteral("link")) {
        const QStringList urls = extract_urls(text, 1);
        if (urls.isEmpty())
            return {};
        payload = {QStringLiteral("link"), title, text, urls.first(), {}};
    } else if (!text.isEmpty()) {
        payload = {QStringLiteral("text"), title, text, {}, {}};
    } else {
        return {};
    }
    // Until this returns, the folder is known here alone, so a throw has to remove it before
    // passing on.
    try {
        return {WindowsShareService::prepare(payload), folder};
    } catch (...) {
        remove_share_folder(folder);
        throw;
    }
}

void ItemSharing::share_item(QWidget* widget, const Record& item) {
    if (!widget)
        return;
    // The window is kept rather than the widget, which may be deleted while the worker runs.
    QPointer<QWidget> owner(widget->window());
    if (shut_down_) {
        show_non_closing_toast(owner, share_text("item_card.messages.share_failed"), 2200);
        return;
    }
    // Without a share sheet a copy of the item would fill the runtime folder for nothing.
    if (!service_.available()) {
        show_non_closing_toast(owner, share_text("item_card.messages.share_requires_install"), 2600);
        return;
    }
    if (!pool_)
        pool_ = std::make_unique<WorkerPool>(QStringLiteral("qc-share"), 1);
    auto job = std::make_shared<Job>();
    const bool queued = pool_->submit([this, job, item] {
        Preparation result;
        std::optional<QString> error;
        try {
            result = prepare_share_payload(item);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // Preparation ran without the lock, so a poll waits at most for these few assignments.
        std::lock_guard lock(job->mutex);
        job->result = std::move(result);
        job->error = std::move(error);
        job->done = true;
    });
    if (!queued) {
        show_non_closing_toast(owner, share_text("item_card.messages.share_failed"), 2200);
        return;
    }
    jobs_.push_back(job);
    QTimer::singleShot(0, &timer_context_, [this, job, owner] { poll(job, owner); });
}

void ItemSharing::poll(const std::shared_ptr<Job>& job, QPointer<QWidget> owner) {
    // Shutdown took care of what was prepared.
    if (shut_down_)
        return;
    {
        std::lock_guard lock(job->mutex);
        if (!job->done) {
            QTimer::singleShot(SHARE_POLL_MS, &timer_context_, [this, job, owner] { poll(job, owner); });
            return;
        }
    }
    // Taken off the list first: from here finish() answers for the folder, and a later shutdown
    // must not remove it under a running share.
    std::erase(jobs_, job);
    finish(job, owner);
}

void ItemSharing::finish(const std::shared_ptr<Job>& job, QWidget* owner) {
    const Preparation& result = job->result;
    // The window closed meanwhile: nobody takes the prepared copy.
    if (!owner) {
        remove_share_folder(result.folder);
        return;
    }
    // A throw left the result unassigned, so there is no folder to remove.
    if (job->error) {
        qCDebug(lcItemShare, "Share preparation failed: %s", qUtf8Printable(*job->error));
        show_non_closing_toast(owner, share_text("item_card.messages.share_failed"), 2200);
        return;
    }
    if (!result.payload) {
        show_non_closing_toast(owner, share_text("item_card.messages.share_single_file_only"), 2200);
        return;
    }
    // On success the folder is left to the service; on refusal it is still ours to remove.
    const ShareResult shared = service_.share(quintptr(owner->winId()), *result.payload, result.folder);
    if (shared.ok)
        return;
    remove_share_folder(result.folder);
    show_non_closing_toast(owner,
                           share_text(shared.error == QStringLiteral("package_identity_required")
                                          ? "item_card.messages.share_requires_install"
                                          : "item_card.messages.share_failed"),
                           2600);
}

void ItemSharing::shutdown() {
    shut_down_ = true;
    if (pool_)
        pool_->shutdown();
    // The worker has ended, so each job either finished, with its folder to remove, or never ran
    // and made none.
    for (const std::shared_ptr<Job>& job : jobs_) {
        std::lock_guard lock(job->mutex);
        if (job->done)
            remove_share_folder(job->result.folder);
    }
    jobs_.clear();
}

}  // namespace quarlo
