#include "platform/x11/x11_selection_reader.h"

#include "platform/x11/xcb_reply.h"

#include <QLoggingCategory>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

Q_LOGGING_CATEGORY(lcSelection, "platform.clipboard")

namespace quarlo {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A target list is a few dozen atoms; more is not a target list.
constexpr qsizetype MAX_TARGETS_BYTES = 65536;
// Asked for when a chunk is only drained: more than any owner puts in one chunk, so reading it
// deletes it and the owner goes on.
constexpr qsizetype DRAIN_CHUNK_BYTES = 64 * 1024 * 1024;

long long ms_between(SteadyClock::time_point from, SteadyClock::time_point to) {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

// One value of the transfer property: at most the words asked for.
struct PropertyValue {
    bool ok = false;
    quint32 type = 0;
    QByteArray bytes;
    bool more = false;  // the value goes on beyond what was asked for
};

// Reads and deletes up to `wanted_bytes` of the property.
XcbReply<xcb_get_property_reply_t> read_property(xcb_connection_t* connection, quint32 window,
                                                 quint32 property, qsizetype wanted_bytes) {
    const auto words = uint32_t(std::max<qsizetype>(1, (wanted_bytes + 3) / 4));
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words),
        nullptr));
    xcb_flush(connection);
    return reply;
}

PropertyValue take_property(xcb_connection_t* connection, quint32 window, quint32 property,
                            qsizetype wanted_bytes) {
    const auto reply = read_property(connection, window, property, wanted_bytes);
    if (!reply)
        return {};
    return {true, reply->type,
            QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       xcb_get_property_value_length(reply.get())),
            reply->bytes_after > 0};
}

// One chunk of a transfer appended to `into`, at most the bytes asked for: one copy of the
// reply's bytes rather than two.
struct AppendedChunk {
    bool ok = false;
    qsizetype size = 0;
    bool more = false;  // the value goes on beyond what was asked for
};

AppendedChunk append_property(xcb_connection_t* connection, quint32 window, quint32 property,
                              qsizetype wanted_bytes, QByteArray& into) {
    const auto reply = read_property(connection, window, property, wanted_bytes);
    if (!reply)
        return {};
    const int size = xcb_get_property_value_length(reply.get());
    into.append(static_cast<const char*>(xcb_get_property_value(reply.get())), size);
    return {true, size, reply->bytes_after > 0};
}

// The size an INCR transfer announces, a lower bound of what follows.
qsizetype announced_size(const QByteArray& incr_value) {
    if (incr_value.size() < qsizetype(sizeof(quint32)))
        return 0;
    quint32 size = 0;
    std::memcpy(&size, incr_value.constData(), sizeof size);
    return qsizetype(size);
}

}  // namespace

X11SelectionReader::X11SelectionReader(std::chrono::milliseconds answer_timeout,
                                       std::chrono::milliseconds request_deadline,
                                       std::chrono::milliseconds patient_timeout)
    : answer_timeout_(answer_timeout),
      request_deadline_(request_deadline),
      patient_timeout_(std::max(answer_timeout, patient_timeout)) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    root_ = screen->root;
    root_visual_ = screen->root_visual;
    create_requestor();
    clipboard_ = atom(QStringLiteral("CLIPBOARD"));
    property_ = atom(QStringLiteral("QUARLO_SELECTION"));
    incr_ = atom(QStringLiteral("INCR"));
    xcb_flush(connection_);
}

X11SelectionReader::~X11SelectionReader() {
    if (connection_) {
        xcb_destroy_window(connection_, window_);
        xcb_disconnect(connection_);
    }
    if (wake_fd_ >= 0)
        ::close(wake_fd_);
}

void X11SelectionReader::create_requestor() {
    window_ = xcb_generate_id(connection_);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, root_visual_, XCB_CW_EVENT_MASK, &events);
}

// Late answers and the rest of an abandoned transfer go to the old window, so they can never
// pass for part of a later request.
void X11SelectionReader::renew_requestor() {
    xcb_destroy_window(connection_, window_);
    create_requestor();
    xcb_flush(connection_);
}

void X11SelectionReader::interrupt() {
    if (wake_fd_ < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

void X11SelectionReader::clipboard_changed() {
    clipboard_changes_.fetch_add(1);
    interrupt();
}

quint32 X11SelectionReader::atom(const QString& name) {
    if (const auto it = atoms_.constFind(name); it != atoms_.cend())
        return *it;
    const QByteArray latin = name.toLatin1();
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(latin.size()), latin.constData()),
        nullptr));
    const quint32 value = reply ? reply->atom : quint32(XCB_ATOM_NONE);
    if (value != XCB_ATOM_NONE) {
        atoms_.insert(name, value);
        names_.insert(value, name);
    }
    return value;
}

QString X11SelectionReader::atom_name(quint32 value) {
    if (const auto it = names_.constFind(value); it != names_.cend())
        return *it;
    XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, value), nullptr));
    if (!reply)
        return {};
    const QString name = QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                             xcb_get_atom_name_name_length(reply.get()));
    atoms_.insert(name, value);
    names_.insert(value, name);
    return name;
}

X11SelectionReader::Wait X11SelectionReader::wait_for(
    int response_type, const std::function<SteadyClock::time_point()>& deadline,
    const std::atomic<bool>& cancelled, const std::function<bool(const void*)>& match) {
    const int fd = xcb_get_file_descriptor(connection_);
    for (;;) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
            XcbReply<xcb_generic_event_t> event(raw);
            if ((event->response_type & 0x7f) == response_type && match(event.get()))
                return Wait::Matched;
        }
        if (xcb_connection_has_error(connection_))
            return Wait::Broken;
        // Looked at after every wake-up: a cancel that comes just before the poll leaves the
        // wake descriptor readable, so it is never missed.
        if (cancelled.load())
            return Wait::Cancelled;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline() - SteadyClock::now());
        if (left.count() <= 0)
            return Wait::TimedOut;
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        ::poll(fds, 2, int(left.count()));
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
        }
    }
}

SelectionReply X11SelectionReader::convert(quint32 target, qsizetype max_bytes,
                                           const std::atomic<bool>& cancelled, GiveUps give_ups,
                                           Patience patience) {
    const bool log = give_ups == GiveUps::Logged;
    const auto started = SteadyClock::now();
    const quint64 changes_at_start = clipboard_changes_.load();
    const auto changed_meanwhile = [&] { return clipboard_changes_.load() != changes_at_start; };
    // Once the clipboard has changed, a patient wait is over: the owner asked had the brief
    // time to answer, and what it sends later is a copy that has been replaced.
    const auto first_answer_deadline = [&] {
        const bool patient = patience == Patience::Patient && !changed_meanwhile();
        return started + (patient ? patient_timeout_ : answer_timeout_);
    };
    // Late answers to an earlier request must not pass for this one.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(connection_))
        std::free(stale);
    if (cancelled.load())
        return {std::nullopt, true};
    xcb_delete_property(connection_, window_, property_);
    xcb_convert_selection(connection_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
    xcb_flush(connection_);

    const auto give_up = [this](Wait wait) -> SelectionReply {
        renew_requestor();
        return {std::nullopt, wait != Wait::Broken};
    };

    bool refused = false;
    const Wait notified = wait_for(
        XCB_SELECTION_NOTIFY, first_answer_deadline, cancelled, [&](const void* e) {
            const auto* n = static_cast<const xcb_selection_notify_event_t*>(e);
            if (n->requestor != window_ || n->selection != clipboard_ || n->target != target)
                return false;
            refused = n->property == XCB_ATOM_NONE;
            return true;
        });
    if (notified != Wait::Matched) {
        const long long waited = ms_between(started, SteadyClock::now());
        if (notified == Wait::TimedOut && patience == Patience::Patient && changed_meanwhile())
            qCDebug(lcSelection, "Clipboard changed before its owner answered (%lld ms)", waited);
        else if (notified == Wait::TimedOut && log)
            qCWarning(lcSelection, "Clipboard owner did not answer within %lld ms", waited);
        return give_up(notified);
    }
    if (refused)
        return {};
    // A transfer has its own bound, however long the owner took to begin it.
    const auto answered = SteadyClock::now();
    const auto request_end = answered + request_deadline_;

    PropertyValue value = take_property(connection_, window_, property_, max_bytes + 1);
    if (!value.ok)
        return {};
    if (value.type != incr_) {
        if (value.bytes.size() > max_bytes)
            value.bytes.truncate(max_bytes + 1);
        return {std::move(value.bytes), false};
    }

    // Large data comes in chunks: each new value of the property is the next one, an empty
    // value ends the transfer. Reading the value deletes it, which asks for the next chunk.
    // Past the limit the rest is drained, not kept, until the transfer ends or the deadline
    // passes: owners that serve one transfer at a time (xclip) would otherwise wait for the
    // abandoned one and answer nobody else.
    QByteArray whole;
    whole.reserve(std::min(announced_size(value.bytes), max_bytes + 1));
    bool cut = false;
    for (;;) {
        const auto chunk_deadline = std::min(SteadyClock::now() + answer_timeout_, request_end);
        const Wait more = wait_for(XCB_PROPERTY_NOTIFY, [chunk_deadline] { return chunk_deadline; },
                                   cancelled,
                                   [this](const void* e) {
                                       const auto* n =
                                           static_cast<const xcb_property_notify_event_t*>(e);
                                       return n->window == window_ && n->atom == property_ &&
                                              n->state == XCB_PROPERTY_NEW_VALUE;
                                   });
        if (more != Wait::Matched && cut && more != Wait::Cancelled) {
            renew_requestor();
            return {std::move(whole), false};
        }
        if (more != Wait::Matched) {
            const auto now = SteadyClock::now();
            if (more == Wait::TimedOut && log && now >= request_end)
                qCWarning(lcSelection,
                          "Clipboard transfer abandoned after %lld ms with %lld bytes received",
                          ms_between(answered, now), static_cast<long long>(whole.size()));
            else if (more == Wait::TimedOut && log)
                qCWarning(lcSelection,
                          "Clipboard owner stopped sending after %lld bytes: nothing within %lld ms",
                          static_cast<long long>(whole.size()),
                          static_cast<long long>(answer_timeout_.count()));
            return give_up(more);
        }
        if (cut) {
            const PropertyValue drained =
                take_property(connection_, window_, property_, DRAIN_CHUNK_BYTES);
            if (!drained.ok)
                renew_requestor();
            if (!drained.ok || (drained.bytes.isEmpty() && !drained.more))
                return {std::move(whole), false};
            continue;
        }
        const AppendedChunk chunk =
            append_property(connection_, window_, property_, max_bytes + 1 - whole.size(), whole);
        if (!chunk.ok) {
            renew_requestor();
            return {};
        }
        if (chunk.size == 0 && !chunk.more)
            return {std::move(whole), false};
        if (whole.size() > max_bytes) {
            // Enough to know it is too large: nothing more is kept.
            whole.truncate(max_bytes + 1);
            cut = true;
            // The rest of this chunk was not read, so it was not deleted either.
            if (chunk.more)
                take_property(connection_, window_, property_, DRAIN_CHUNK_BYTES);
        }
    }
}

SelectionReply X11SelectionReader::targets(QStringList* out, const std::atomic<bool>& cancelled,
                                           GiveUps give_ups, Patience patience) {
    std::lock_guard lock(mutex_);
    out->clear();
    if (!connection_)
        return {};
    XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return {QByteArray(), false};
    SelectionReply reply =
        convert(atom(QStringLiteral("TARGETS")), MAX_TARGETS_BYTES, cancelled, give_ups, patience);
    if (!reply.bytes || reply.bytes->size() > MAX_TARGETS_BYTES)
        return {std::nullopt, reply.gave_up};
    const auto* atoms = reinterpret_cast<const quint32*>(reply.bytes->constData());
    for (qsizetype i = 0; i < reply.bytes->size() / qsizetype(sizeof(quint32)); ++i) {
        const QString name = atom_name(atoms[i]);
        if (!name.isEmpty() && !out->contains(name))
            out->append(name);
    }
    return reply;
}

SelectionReply X11SelectionReader::read(const QString& target, qsizetype max_bytes,
                                        const std::atomic<bool>& cancelled, GiveUps give_ups,
                                        Patience patience) {
    std::lock_guard lock(mutex_);
    if (!connection_)
        return {};
    return convert(atom(target), max_bytes, cancelled, give_ups, patience);
}

}  // namespace quarlo
