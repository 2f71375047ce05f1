#pragma once

#include "platform/share_sheet.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QStringList>

namespace quarlo {

/// A share sheet driven by the test: it records what is shown and released, asks for a
/// session's data on demand, raises package events, and can make any call of a data request
/// fail.
class FakeShareSheet : public ShareSheet {
public:
    struct Shown {
        quintptr window = 0;
        quint64 session = 0;
        PreparedSharePayload payload;
    };

    /// What one data request received.
    struct Request {
        QString title;
        QStringList file_types;
        QString text;
        QString web_link;
        QString storage_file;
        QList<PackageEvent> watched;
        bool failed = false;
        QString failure_text;
    };

    void set_package_identity(bool present);
    /// The result of the next shows; ok with "data_transfer_manager" by default.
    void set_show_result(const ShareResult& result);
    /// Makes a data request's call throw: "set_title", "add_file_type", "set_text",
    /// "set_web_link", "set_storage_file", or "watch" for every event.
    void fail_call(const QString& name);
    /// The events the next packages offer; all three by default.
    void set_offered_events(const QList<PackageEvent>& events);

    bool has_package_identity() const override;
    ShareResult show(quintptr window, quint64 session, const PreparedSharePayload& payload,
                     Client& client) override;
    void release(quint64 session) override;

    /// The sheet asks the session's client for its data.
    Request request_data(quint64 session);
    /// The package of the session raises `event`; false when nobody watched it.
    bool raise(quint64 session, PackageEvent event);

    QList<Shown> shown() const;
    QList<quint64> released() const;
    bool registered(quint64 session) const;

private:
    class RecordingRequest;

    Client* client_of(quint64 session) const;

    mutable QMutex mutex_;
    bool identity_ = true;
    ShareResult show_result_ = ShareResult::shown(QStringLiteral("data_transfer_manager"));
    QSet<QString> failing_;
    QList<PackageEvent> offered_ = {PackageEvent::ShareCompleted, PackageEvent::ShareCanceled,
                                    PackageEvent::Destroyed};
    QHash<quint64, Client*> clients_;
    QHash<quint64, QList<PackageEvent>> watched_;
    QList<Shown> shown_;
    QList<quint64> released_;
};

}  // namespace quarlo
