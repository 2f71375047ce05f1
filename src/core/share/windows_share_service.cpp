/*
 * Runs share sessions between a caller, the system sheet and an expiry timer. share() checks the
 * payload, stores it in sessions_ under a fresh number and shows the sheet with that number; the
 * sheet then calls data_requested(), which copies the payload out and fills the request.
 * Completion, expiry, a failed fill and destruction meet in end_session(), where taking the
 * session out of the hash lets a single caller do the teardown. mutex_ guards sessions_ and
 * next_session_ and is released before the sheet, the timers or the file system are used.
 */
#include "core/share/windows_share_service.h"

#include "core/share/share_prepare_error.h"
#include "utils/constants.h"
#include "utils/temporary_names.h"
#include "utils/translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <exception>
#include <utility>

Q_LOGGING_CATEGORY(lcShare, "windows_share")

namespace quarlo {
namespace {

const QString FILE_KIND = QStringLiteral("file");
const QString LINK_KIND = QStringLiteral("link");
const QString TEXT_KIND = QStringLiteral("text");
const QString IMAGE_KIND = QStringLiteral("image");

// Ignores case because prepare() lowers the stored kind for files and images only; a link payload
// may still arrive here as "Link".
bool has_kind(const WindowsSharePayload& payload, const QString& kind) {
    return payload.kind.compare(kind, Qt::CaseInsensitive) == 0;
}

// Runs while another failure is being reported, so a lookup that throws must not replace it: the
// message key itself becomes the text.
QString share_failed_text() {
    try {
        return i18n::get(QStringLiteral("item_card.messages.share_failed"));
    } catch (const std::exception&) {
        return QStringLiteral("item_card.messages.share_failed");
    }
}

// The caller's temporary file or folder goes, but nothing else: a path without one of the
// program's temporary names is left where it is.
void remove_temporary(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!is_temporary_folder_name(name) && !is_temporary_image_name(name)) {
        qCWarning(lcShare, "Share clean-up left a path without a temporary name: %s",
                  qUtf8Printable(path));
        return;
    }
    // isDir() follows links, so without the second test a link to a folder would have the contents
    // of its target deleted. A link goes to QFile::remove() instead.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

struct WatchedEvent {
    ShareSheet::PackageEvent event;
    const char* name;
};

constexpr WatchedEvent PACKAGE_EVENTS[] = {
    {ShareSheet::PackageEvent::ShareCompleted, "add_share_completed"},
    {ShareSheet::PackageEvent::ShareCanceled, "add_share_canceled"},
    {ShareSheet::PackageEvent::Destroyed, "add_destroyed"},
};

}  // namespace

WindowsShareService::WindowsShareService(ShareSheet& sheet, ShareTimerFactory timers)
    : sheet_(sheet), timers_(std::move(timers)) {}

WindowsShareService::~WindowsShareService() {
    // The numbers are copied first because end_session() locks mutex_ itself and takes entries out
    // of the hash; calling it under this lock would deadlock. A session that ends in between is
    // simply not found.
    QList<quint64> open;
    {
        QMutexLocker lock(&mutex_);
        open = sessions_.keys();
    }
    for (const quint64 session : open)
        end_session(session, true);
}

PreparedSharePayload WindowsShareService::prepare(const WindowsSharePayload& payload) {
    const QString kind = payload.kind.toLower();
    if (kind == LINK_KIND || kind == TEXT_KIND) {
        if (payload.text.isEmpty() && payload.web_link.isEmpty())
            throw SharePrepareError(QStringLiteral("empty_payload"), false);
        // The kind keeps the caller's spelling here, unlike the file branch below, which stores it
        // in lower case.
        return {payload};
    }
    if (kind != FILE_KIND && kind != IMAGE_KIND)
        throw SharePrepareError(QStringLiteral("unsupported_payload"), false);
    // isFile() rejects folders as well as missing paths. A link to a file passes, and
    // canonicalFilePath() then stores the path it resolves to.
    const QFileInfo info(payload.file_path);
    if (payload.file_path.isEmpty() || !info.isFile())
        throw SharePrepareError(payload.file_path, true);
    PreparedSharePayload prepared{payload};
    prepared.payload.kind = kind;
    prepared.payload.file_path = info.canonicalFilePath();
    return prepared;
}

ShareResult WindowsShareService::share(quintptr window, const WindowsSharePayload& payload,
                                       const QString& cleanup_path) {
    // Asked before prepare(), so without a package identity the payload's file is not looked up.
    if (!sheet_.has_package_identity())
        return ShareResult::failed(QStringLiteral("package_identity_required"));
    PreparedSharePayload prepared;
    try {
        prepared = prepare(payload);
    } catch (const SharePrepareError& e) {
        qCDebug(lcShare, "Share payload preparation failed: %s", e.what());
        return ShareResult::failed(e.file_not_found() ? QStringLiteral("file_not_found")
                                                      : QStringLiteral("share_prepare_failed"));
    }
    return share(window, prepared, cleanup_path);
}

ShareResult WindowsShareService::share(quintptr window, const PreparedSharePayload& payload,
                                       const QString& cleanup_path) {
    if (!sheet_.has_package_identity())
        return ShareResult::failed(QStringLiteral("package_identity_required"));
    if (window == 0)
        return ShareResult::failed(QStringLiteral("share_unavailable"));
    // Zero means that no number was handed out yet: next_session_ starts at 1. The catch block
    // relies on this.
    quint64 number = 0;
    try {
        auto session = std::make_shared<Session>();
        session->prepared = payload;
        session->cleanup_path = cleanup_path;
        {
            QMutexLocker lock(&mutex_);
            number = next_session_++;
        }
        // The callback holds the number, not the session. The session owns its timer, so a shared
        // pointer in here would keep both alive in a cycle.
        session->timeout = timers_(SESSION_TIMEOUT, [this, number] { end_session(number, true); });
        // Recorded before the sheet shows: it may ask for the data at once.
        {
            QMutexLocker lock(&mutex_);
            sessions_.insert(number, session);
        }
        // A refused show ends the session without clean-up, so the caller still has its temporary
        // file, for example to offer it another way.
        const ShareResult result = sheet_.show(window, number, payload, *this);
        if (!result.ok)
            end_session(number, false);
        return result;
    } catch (const std::exception& e) {
        qCDebug(lcShare, "Share sheet failed: %s", e.what());
        if (number != 0)
            end_session(number, false);
        return ShareResult::failed(QStringLiteral("share_unavailable"));
    }
}

void WindowsShareService::data_requested(quint64 session, ShareSheet::DataRequest& request) {
    WindowsSharePayload payload;
    {
        // The payload is copied under the lock, so the session may end on another thread while the
        // request is being filled. For an unknown number the request is left untouched.
        QMutexLocker lock(&mutex_);
        const auto it = sessions_.constFind(session);
        if (it == sessions_.cend())
            return;
        payload = it.value()->prepared.payload;
    }
    try {
        request.set_title(payload.title.isEmpty() ? QString::fromUtf8(APP_NAME) : payload.title);
        // suffix() is the part after the last dot, so "scan.tar.GZ" yields ".gz". This is only
        // extra information: a refusal is logged and filling goes on.
        const QString extension = QFileInfo(payload.file_path).suffix();
        if (!payload.file_path.isEmpty() && !extension.isEmpty()) {
            try {
                request.add_file_type(QLatin1Char('.') + extension.toLower());
            } catch (const std::exception& e) {
                qCInfo(lcShare, "Share file-type metadata skipped: %s", e.what());
            }
        }
        // Set once any representation is accepted. A link payload with text offers both, and a
        // refused web link does no harm if the text went in; with the link alone, nothing is
        // offered and the fill fails.
        bool offered = false;
        if (!payload.text.isEmpty()) {
            request.set_text(payload.text);
            offered = true;
        }
        if (has_kind(payload, LINK_KIND) && !payload.web_link.isEmpty()) {
            try {
                request.set_web_link(payload.web_link);
                offered = true;
            } catch (const std::exception& e) {
                qCInfo(lcShare, "Share web-link representation skipped: %s", e.what());
            }
        }
        if ((has_kind(payload, FILE_KIND) || has_kind(payload, IMAGE_KIND)) &&
            !payload.file_path.isEmpty()) {
            request.set_storage_file(payload.file_path);
            offered = true;
        }
        if (!offered)
            throw std::runtime_error("share_payload_has_no_supported_representation");
        // Each event is registered on its own, so one that is unavailable does not cost the
        // others. The session timer still ends the share if none can be watched.
        for (const WatchedEvent& watched : PACKAGE_EVENTS) {
            try {
                request.watch(watched.event);
            } catch (const std::exception& e) {
                qCInfo(lcShare, "Share lifecycle event %s unavailable: %s", watched.name, e.what());
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcShare, "Filling Share Sheet payload failed\n%s", e.what());
        try {
            request.fail_with_display_text(share_failed_text());
        } catch (const std::exception&) {
            // The sheet is told what it can be told; the session ends either way.
        }
        end_session(session, true);
    }
}

void WindowsShareService::share_ended(quint64 session) {
    end_session(session, true);
}

void WindowsShareService::end_session(quint64 session, bool cleanup) {
    std::shared_ptr<Session> ended;
    {
        QMutexLocker lock(&mutex_);
        // take() finds and removes in one step under the lock, and gives a null pointer for a
        // number already ended. The local pointer then keeps the session alive for the rest of the
        // teardown.
        ended = sessions_.take(session);
    }
    if (!ended)
        return;
    // On expiry this destroys the timer from within its own callback.
    ended->timeout.reset();
    try {
        // A failed release is only logged, so the temporary path is still dealt with below.
        sheet_.release(session);
    } catch (const std::exception& e) {
        qCDebug(lcShare, "Share registration release failed: %s", e.what());
    }
    if (cleanup && !ended->cleanup_path.isEmpty())
        remove_temporary(ended->cleanup_path);
}

}  // namespace quarlo
