#pragma once
// The system's share sheet. The portable session logic (core/share) decides what a share
// offers and when it ends; a backend only shows the sheet, passes its data requests and
// package events on, and releases what it registered.

#include "platform/prepared_share_payload.h"
#include "platform/share_result.h"

#include <QString>
#include <QtGlobal>

namespace quarlo {

class ShareSheet {
public:
    /// Events of a share's data package after it was filled.
    enum class PackageEvent { ShareCompleted, ShareCanceled, Destroyed };

    /// One request of the sheet for a session's data. Throws std::exception on failures.
    class DataRequest {
    public:
        virtual ~DataRequest() = default;
        virtual void set_title(const QString& title) = 0;
        /// Adds a file type such as ".png" unless it is listed already.
        virtual void add_file_type(const QString& extension) = 0;
        virtual void set_text(const QString& text) = 0;
        virtual void set_web_link(const QString& url) = 0;
        /// The one file to offer, read-only.
        virtual void set_storage_file(const QString& path) = 0;
        /// Reports `event` of the filled package to the client. False when the package
        /// offers no such event.
        virtual bool watch(PackageEvent event) = 0;
        /// Tells the sheet that no data will come, with a text for the user.
        virtual void fail_with_display_text(const QString& text) = 0;
    };

    /// The side that owns the sessions. Its calls may come on any thread.
    class Client {
    public:
        virtual ~Client() = default;
        virtual void data_requested(quint64 session, DataRequest& request) = 0;
        /// A watched package event came, or the sheet ended the share without asking.
        virtual void share_ended(quint64 session) = 0;
    };

    virtual ~ShareSheet() = default;

    /// False when this process may not share at all (on Windows: no package identity).
    virtual bool has_package_identity() const = 0;
    /// Shows the sheet for `window` and registers `session`, whose data requests and events
    /// go to `client` until release(). When the result is not ok nothing stays registered.
    virtual ShareResult show(quintptr window, quint64 session, const PreparedSharePayload& payload,
                             Client& client) = 0;
    /// Drops what show() registered for `session`; safe for a session it does not know.
    virtual void release(quint64 session) = 0;
};

/// The process-wide share sheet of this platform.
ShareSheet& share_sheet();

}  // namespace quarlo
