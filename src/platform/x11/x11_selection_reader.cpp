#include "platform/x11/x11_selection_reader.h"

#include "platform/x11/xcb_reply.h"

#include <QLoggingCategory>

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

Q_LOGGING_CATEGORY(lcSelection, "platform.clipboard")

namespace quarlo {
X11SelectionReader::X11SelectionReader(std::chrono::milliseconds timeout, qsizetype max_bytes)
    : timeout_(timeout), max_bytes_(max_bytes) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK,
                      &events);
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

bool X11SelectionReader::wait_for(int response_type,
                                  std::chrono::steady_clock::time_point deadline,
                                  const std::function<bool(const void*)>& match) {
    const int fd = xcb_get_file_descriptor(connection_);
    for (;;) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
            XcbReply<xcb_generic_event_t> event(raw);
            if ((event->response_type & 0x7f) == response_type && match(event.get()))
                return true;
        }
        if (xcb_connection_has_error(connection_))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd pfd{fd, POLLIN, 0};
        ::poll(&pfd, 1, int(left.count()));
    }
}

std::optional<QByteArray> X11SelectionReader::convert(quint32 target, quint32* type) {
    // Late answers to an earlier request that timed out must not pass for this one.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(connection_))
        std::free(stale);
    timed_out_ = false;
    xcb_delete_property(connection_, window_, property_);
    xcb_convert_selection(connection_, window_, clipboard_, target, property_,
                          XCB_CURRENT_TIME);
    xcb_flush(connection_);

    bool refused = false;
    const auto notified = wait_for(
        XCB_SELECTION_NOTIFY, std::chrono::steady_clock::now() + timeout_, [&](const void* e) {
            const auto* n = static_cast<const xcb_selection_notify_event_t*>(e);
            if (n->requestor != window_ || n->selection != clipboard_ || n->target != target)
                return false;
            refused = n->property == XCB_ATOM_NONE;
            return true;
        });
    if (!notified) {
        timed_out_ = true;
        qCWarning(lcSelection, "Clipboard owner did not answer within %lld ms",
                  static_cast<long long>(timeout_.count()));
        return std::nullopt;
    }
    if (refused)
        return std::nullopt;

    const auto take_property = [this](quint32* property_type) -> std::optional<QByteArray> {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             uint32_t(max_bytes_ / 4 + 1)),
            nullptr));
        if (!reply || reply->bytes_after > 0)
            return std::nullopt;
        *property_type = reply->type;
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    };

    std::optional<QByteArray> value = take_property(type);
    xcb_flush(connection_);
    if (!value || *type != incr_)
        return value;

    // Large data comes in chunks: each new value of the property is the next one, an empty
    // value ends the transfer.
    QByteArray whole;
    for (;;) {
        const bool more = wait_for(XCB_PROPERTY_NOTIFY,
                                   std::chrono::steady_clock::now() + timeout_,
                                   [this](const void* e) {
                                       const auto* n =
                                           static_cast<const xcb_property_notify_event_t*>(e);
                                       return n->window == window_ && n->atom == property_ &&
                                              n->state == XCB_PROPERTY_NEW_VALUE;
                                   });
        if (!more) {
            timed_out_ = true;
            return std::nullopt;
        }
        const std::optional<QByteArray> chunk = take_property(type);
        xcb_flush(connection_);
        if (!chunk)
            return std::nullopt;
        if (chunk->isEmpty())
            return whole;
        if (whole.size() + chunk->size() > max_bytes_)
            return std::nullopt;
        whole += *chunk;
    }
}

std::optional<QStringList> X11SelectionReader::targets() {
    std::lock_guard lock(mutex_);
    if (!connection_)
        return std::nullopt;
    XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, clipboard_), nullptr));
    timed_out_ = false;
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return QStringList{};
    quint32 type = 0;
    const std::optional<QByteArray> raw = convert(atom(QStringLiteral("TARGETS")), &type);
    if (!raw)
        return std::nullopt;
    QStringList out;
    const auto* atoms = reinterpret_cast<const quint32*>(raw->constData());
    for (qsizetype i = 0; i < raw->size() / qsizetype(sizeof(quint32)); ++i) {
        const QString name = atom_name(atoms[i]);
        if (!name.isEmpty() && !out.contains(name))
            out.append(name);
    }
    return out;
}

std::optional<QByteArray> X11SelectionReader::read(const QString& target) {
    std::lock_guard lock(mutex_);
    if (!connection_)
        return std::nullopt;
    quint32 type = 0;
    return convert(atom(target), &type);
}

}  // namespace quarlo
