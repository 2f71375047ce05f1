/*
 * Plays the system's share sheet in memory. show() registers a client under its session,
 * request_data() lets that client fill a recording request, and the events watched there decide
 * what raise() delivers. release() forgets the client and its events, while the histories of shown
 * and released sessions keep growing. One mutex guards this state and is let go before each call
 * into a client, because the client may call release() from there and the mutex is not recursive.
 */
#include "platform/fake/fake_share_sheet.h"

#include <stdexcept>

namespace quarlo {

// Works on its own copies of the settings, so the client can fill it without the sheet's mutex; a
// fail_call() made meanwhile affects later requests only.
class FakeShareSheet::RecordingRequest : public ShareSheet::DataRequest {
public:
    RecordingRequest(QSet<QString> failing, QList<PackageEvent> offered)
        : failing_(std::move(failing)), offered_(std::move(offered)) {}

    void set_title(const QString& title) override {
        check("set_title");
        record.title = title;
    }
    void add_file_type(const QString& extension) override {
        check("add_file_type");
        if (!record.file_types.contains(extension))
            record.file_types.append(extension);
    }
    void set_text(const QString& text) override {
        check("set_text");
        record.text = text;
    }
    void set_web_link(const QString& url) override {
        check("set_web_link");
        record.web_link = url;
    }
    void set_storage_file(const QString& path) override {
        check("set_storage_file");
        record.storage_file = path;
    }
    bool watch(PackageEvent event) override {
        // Comes before the check, so a "watch" failure throws only for events the package offers.
        if (!offered_.contains(event))
            return false;
        check("watch");
        record.watched.append(event);
        return true;
    }
    void fail_with_display_text(const QString& text) override {
        record.failed = true;
        record.failure_text = text;
    }

    Request record;

private:
    // The setters call this before touching the record, so a refused call leaves no trace in it.
    void check(const char* call) const {
        if (failing_.contains(QLatin1String(call)))
            throw std::runtime_error(std::string(call) + " refused by the test");
    }

    QSet<QString> failing_;
    QList<PackageEvent> offered_;
};

void FakeShareSheet::set_package_identity(bool present) {
    QMutexLocker lock(&mutex_);
    identity_ = present;
}

void FakeShareSheet::set_show_result(const ShareResult& result) {
    QMutexLocker lock(&mutex_);
    show_result_ = result;
}

void FakeShareSheet::fail_call(const QString& name) {
    QMutexLocker lock(&mutex_);
    failing_.insert(name);
}

void FakeShareSheet::set_offered_events(const QList<PackageEvent>& events) {
    QMutexLocker lock(&mutex_);
    offered_ = events;
}

bool FakeShareSheet::has_package_identity() const {
    QMutexLocker lock(&mutex_);
    return identity_;
}

ShareResult FakeShareSheet::show(quintptr window, quint64 session,
                                 const PreparedSharePayload& payload, Client& client) {
    QMutexLocker lock(&mutex_);
    shown_.append({window, session, payload});
    // The client is kept as a bare pointer and must outlive its registration. A failed show is
    // recorded but registers nothing.
    if (show_result_.ok)
        clients_.insert(session, &client);
    return show_result_;
}

void FakeShareSheet::release(quint64 session) {
    QMutexLocker lock(&mutex_);
    released_.append(session);
    clients_.remove(session);
    watched_.remove(session);
}

FakeShareSheet::Client* FakeShareSheet::client_of(quint64 session) const {
    QMutexLocker lock(&mutex_);
    return clients_.value(session, nullptr);
}

FakeShareSheet::Request FakeShareSheet::request_data(quint64 session) {
    Client* client = client_of(session);
    QSet<QString> failing;
    QList<PackageEvent> offered;
    {
        QMutexLocker lock(&mutex_);
        failing = failing_;
        offered = offered_;
    }
    RecordingRequest request(failing, offered);
    if (client != nullptr)
        client->data_requested(session, request);
    QMutexLocker lock(&mutex_);
    // The client may have released the session while it was filling the request; without this
    // test, operator[] would create an entry for it again.
    if (clients_.contains(session))
        watched_[session] += request.record.watched;
    return request.record;
}

bool FakeShareSheet::raise(quint64 session, PackageEvent event) {
    Client* client = nullptr;
    {
        QMutexLocker lock(&mutex_);
        // value() gives an empty list for an unknown session, so this returns false without adding
        // an entry. Raising does not use the event up.
        if (!watched_.value(session).contains(event))
            return false;
        client = clients_.value(session, nullptr);
    }
    if (client == nullptr)
        return false;
    client->share_ended(session);
    return true;
}

QList<FakeShareSheet::Shown> FakeShareSheet::shown() const {
    QMutexLocker lock(&mutex_);
    return shown_;
}

QList<quint64> FakeShareSheet::released() const {
    QMutexLocker lock(&mutex_);
    return released_;
}

bool FakeShareSheet::registered(quint64 session) const {
    QMutexLocker lock(&mutex_);
    return clients_.contains(session);
}

}  // namespace quarlo
