// A clipboard owner that behaves badly on purpose, for the tests of capture against other
// programs. It takes the CLIPBOARD, prints "owned" and serves requests until another client
// takes the selection or it is killed:
//   slow_clipboard_owner trickle   answers TARGETS; sends the text through INCR, one byte
//                                  every 900 ms, for ever
//   slow_clipboard_owner silent    never answers any request
//   slow_clipboard_owner stall     answers TARGETS and starts the INCR transfer, then never
//                                  sends a chunk
//   slow_clipboard_owner prompt    answers everything at once, as a well-behaved owner does
//   slow_clipboard_owner series N MS
//                                  takes the clipboard again every MS milliseconds with a new
//                                  text, "series copy 0" to "series copy N-1", and keeps the last
//   slow_clipboard_owner keep BYTES
//                                  takes the clipboard once and keeps it, as Tk does: serves a
//                                  text of BYTES bytes (through INCR when it is large), prints
//                                  "asked" for each request of the text, and for each line
//                                  "next" on its input serves another text of the same size
//                                  without taking the clipboard again, then prints "changed"

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr auto TRICKLE_PAUSE = std::chrono::milliseconds(900);
// What the INCR header announces: far more than will ever arrive.
constexpr uint32_t ANNOUNCED_BYTES = 64u * 1024u * 1024u;

enum class Mode { Trickle, Silent, Stall, Prompt, Series, Keep };

constexpr char PROMPT_TEXT[] = "from a prompt owner";
// Larger texts go through INCR in chunks of this size.
constexpr size_t KEEP_CHUNK_BYTES = 64 * 1024;

struct Transfer {
    xcb_window_t requestor = 0;
    xcb_atom_t property = 0;
    bool chunk_due = false;
    SteadyClock::time_point due_at;
    // keep: the text being sent and how much of it went, or npos once the end was sent.
    std::string text;
    size_t sent = 0;
};

std::string kept_text(size_t bytes, int version) {
    std::string text = "kept text " + std::to_string(version) + " ";
    text.resize(std::max(bytes, text.size()), char('a' + version % 26));
    return text;
}

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void notify(xcb_connection_t* c, const xcb_selection_request_event_t* request, xcb_atom_t property) {
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request->time;
    event.requestor = request->requestor;
    event.selection = request->selection;
    event.target = request->target;
    event.property = property;
    xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    const std::string name = argv[1];
    Mode mode;
    if (name == "trickle")
        mode = Mode::Trickle;
    else if (name == "silent")
        mode = Mode::Silent;
    else if (name == "stall")
        mode = Mode::Stall;
    else if (name == "prompt")
        mode = Mode::Prompt;
    else if (name == "series" && argc >= 4)
        mode = Mode::Series;
    else if (name == "keep" && argc >= 3)
        mode = Mode::Keep;
    else
        return 2;
    const int series_count = mode == Mode::Series ? std::atoi(argv[2]) : 0;
    const auto series_pause = std::chrono::milliseconds(mode == Mode::Series ? std::atoi(argv[3]) : 0);
    const size_t kept_bytes = mode == Mode::Keep ? size_t(std::atoll(argv[2])) : 0;
    int version = 0;
    std::string served = mode == Mode::Keep ? kept_text(kept_bytes, version) : "series copy 0";

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t targets = intern(c, "TARGETS");
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t incr = intern(c, "INCR");
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool owned = owner && owner->owner == window;
    std::free(owner);
    if (!owned)
        return 1;
    std::puts("owned");
    std::fflush(stdout);

    std::vector<Transfer> transfers;
    int series_next = 1;
    auto series_due = SteadyClock::now() + series_pause;
    std::string input;
    const int fd = xcb_get_file_descriptor(c);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR) {
                std::free(event);
                xcb_disconnect(c);
                return 0;
            }
            if (type == XCB_SELECTION_REQUEST && mode != Mode::Silent) {
                const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
                if (request->target == targets) {
                    const xcb_atom_t offered[] = {targets, utf8};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor,
                                        request->property, XCB_ATOM_ATOM, 32, 2, offered);
                    notify(c, request, request->property);
                } else if (request->target == utf8 && mode == Mode::Prompt) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor,
                                        request->property, utf8, 8,
                                        uint32_t(std::strlen(PROMPT_TEXT)), PROMPT_TEXT);
                    notify(c, request, request->property);
                } else if (request->target == utf8 && (mode == Mode::Series || mode == Mode::Keep)) {
                    if (mode == Mode::Keep) {
                        std::puts("asked");
                        std::fflush(stdout);
                    }
                    if (served.size() <= KEEP_CHUNK_BYTES) {
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor,
                                            request->property, utf8, 8, uint32_t(served.size()),
                                            served.data());
                    } else {
                        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                        xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &events);
                        const auto size = uint32_t(served.size());
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor,
                                            request->property, incr, 32, 1, &size);
                        transfers.push_back({request->requestor, request->property, false, {}, served, 0});
                    }
                    notify(c, request, request->property);
                } else if (request->target == utf8) {
                    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &events);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor,
                                        request->property, incr, 32, 1, &ANNOUNCED_BYTES);
                    notify(c, request, request->property);
                    transfers.push_back({request->requestor, request->property, false, {}, {}, 0});
                } else {
                    notify(c, request, XCB_ATOM_NONE);
                }
            } else if (type == XCB_PROPERTY_NOTIFY && mode == Mode::Keep) {
                // The requestor took the last chunk: the next one, or the empty end.
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                for (auto t = transfers.begin(); t != transfers.end(); ++t) {
                    if (t->requestor != change->window || t->property != change->atom ||
                        change->state != XCB_PROPERTY_DELETE)
                        continue;
                    const size_t n = std::min(KEEP_CHUNK_BYTES, t->text.size() - t->sent);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, t->requestor, t->property, utf8,
                                        8, uint32_t(n), t->text.data() + t->sent);
                    t->sent += n;
                    if (n == 0)
                        transfers.erase(t);
                    break;
                }
            } else if (type == XCB_PROPERTY_NOTIFY && mode == Mode::Trickle) {
                // The requestor deleted the last value: the next byte follows after a pause.
                const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                for (Transfer& t : transfers) {
                    if (t.requestor == change->window && t.property == change->atom &&
                        change->state == XCB_PROPERTY_DELETE) {
                        t.chunk_due = true;
                        t.due_at = SteadyClock::now() + TRICKLE_PAUSE;
                    }
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c))
            return 1;
        auto wait = std::chrono::milliseconds(1000);
        const auto now = SteadyClock::now();
        if (mode == Mode::Series && series_next < series_count) {
            if (series_due <= now) {
                served = "series copy " + std::to_string(series_next++);
                xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
                series_due += series_pause;
            }
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(series_due - now));
        }
        for (Transfer& t : transfers) {
            if (!t.chunk_due)
                continue;
            if (t.due_at <= now) {
                t.chunk_due = false;
                const char byte = 'x';
                // A requestor that went away gives an error event; nothing to do about it.
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, t.requestor, t.property, utf8, 8, 1,
                                    &byte);
            } else {
                wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(t.due_at - now));
            }
        }
        xcb_flush(c);
        pollfd fds[2] = {{fd, POLLIN, 0}, {mode == Mode::Keep ? STDIN_FILENO : -1, POLLIN, 0}};
        ::poll(fds, 2, int(std::max<long long>(0, wait.count())));
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                return 0;
            input.append(buffer, size_t(n));
            for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
                if (input.compare(0, end, "next") != 0)
                    continue;
                served = kept_text(kept_bytes, ++version);
                std::puts("changed");
                std::fflush(stdout);
            }
        }
    }
}
