#pragma once
// Shares one item through the system's share sheet on behalf of a window. Every share that is
// shown becomes a session that ends when the sheet reports the share done, cancelled or its
// data gone, when filling its data fails, or after SESSION_TIMEOUT; ending a session deletes
// the temporary file or folder the caller handed over.

#include "core/share/share_expiry_timer.h"
#include "platform/prepared_share_payload.h"
#include "platform/share_result.h"
#include "platform/share_sheet.h"
#include "platform/windows_share_payload.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <chrono>
#include <memory>

namespace quarlo {

class WindowsShareService : private ShareSheet::Client {
public:
    static constexpr std::chrono::seconds SESSION_TIMEOUT{600};

    explicit WindowsShareService(ShareSheet& sheet = share_sheet(),
                                 ShareTimerFactory timers = start_event_loop_timer);
    /// Ends the sessions still open, with their clean-up.
    ~WindowsShareService() override;
    WindowsShareService(const WindowsShareService&) = delete;
    WindowsShareService& operator=(const WindowsShareService&) = delete;

    /// Whether this system offers a share sheet at all; where it does not, nothing is worth
    /// preparing for a share.
    bool available() const { return sheet_.has_package_identity(); }

    /// Checks the payload; for files and images resolves the path. Touches no shared state,
    /// so workers may call it. Throws SharePrepareError.
    static PreparedSharePayload prepare(const WindowsSharePayload& payload);

    /// Shows the sheet for `window` (interface thread). `cleanup_path`, when given, is deleted
    /// when the session ends, and only when its name is one of the program's temporary names.
    /// Never throws; when the result is not ok nothing of the share remains and nothing was
    /// deleted.
    ShareResult share(quintptr window, const PreparedSharePayload& payload,
                      const QString& cleanup_path = {});
    /// As above, preparing the payload first.
    ShareResult share(quintptr window, const WindowsSharePayload& payload,
                      const QString& cleanup_path = {});

private:
    struct Session {
        PreparedSharePayload prepared;
        QString cleanup_path;
        std::unique_ptr<ShareExpiryTimer> timeout;
    };

    void data_requested(quint64 session, ShareSheet::DataRequest& request) override;
    void share_ended(quint64 session) override;
    /// Safe to call any number of times from any thread: only the first call finds it.
    void end_session(quint64 session, bool cleanup);

    ShareSheet& sheet_;
    ShareTimerFactory timers_;
    QMutex mutex_;
    QHash<quint64, std::shared_ptr<Session>> sessions_;
    quint64 next_session_ = 1;
};

}  // namespace quarlo
