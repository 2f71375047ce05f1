// Offers on the CLIPBOARD what a real program offered, as recorded in a folder of
// tests/fixtures/clipboard_offers: the targets its TARGETS file lists, one a line, each
// answered with the bytes of the file named like the target with "/" as "_"; a listed target
// without such a file is refused, as the program refused it. The owner's window carries the
// folder's `owner_class` as its WM_CLASS, as the program's window did.
//   recorded_offer_owner FOLDER [FROM TO]
// FROM, wherever it occurs in the bytes, becomes TO: the folder the files were copied from
// when the offer was recorded, replaced by one the test made. Prints "owned" once it owns the
// clipboard and serves until another client takes it or it is killed.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

xcb_atom_t intern(xcb_connection_t* c, const std::string& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

bool read_file(const std::string& path, std::string& into) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    into = bytes.str();
    return true;
}

void replace_all(std::string& bytes, const std::string& from, const std::string& to) {
    if (from.empty())
        return;
    for (size_t at = bytes.find(from); at != std::string::npos;
         at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
}

void notify(xcb_connection_t* c, const xcb_selection_request_event_t* request,
            xcb_atom_t property) {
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
    if (argc != 2 && argc != 4)
        return 2;
    const std::string folder = argv[1];
    const std::string from = argc == 4 ? argv[2] : "";
    const std::string to = argc == 4 ? argv[3] : "";
    std::string listed;
    if (!read_file(folder + "/TARGETS", listed))
        return 2;

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_atom_t targets_atom = intern(c, "TARGETS");
    const xcb_atom_t timestamp_atom = intern(c, "TIMESTAMP");
    std::vector<xcb_atom_t> targets;
    std::map<xcb_atom_t, std::string> answers;
    std::istringstream lines(listed);
    for (std::string target; std::getline(lines, target);) {
        if (target.empty())
            continue;
        const xcb_atom_t atom = intern(c, target);
        targets.push_back(atom);
        std::string file = target;
        for (char& ch : file) {
            if (ch == '/')
                ch = '_';
        }
        std::string bytes;
        if (read_file(folder + "/" + file, bytes)) {
            replace_all(bytes, from, to);
            answers[atom] = bytes;
        }
    }

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    if (std::string owner_class; read_file(folder + "/owner_class", owner_class))
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(owner_class.size()), owner_class.data());
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool owned = owner && owner->owner == window;
    std::free(owner);
    if (!owned)
        return 1;
    std::puts("owned");
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const int type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            std::free(event);
            break;
        }
        if (type == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            const auto answer = answers.find(request->target);
            if (request->target == targets_atom) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                    XCB_ATOM_ATOM, 32, uint32_t(targets.size()), targets.data());
                notify(c, request, request->property);
            } else if (request->target == timestamp_atom) {
                const uint32_t time = 0;
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                    XCB_ATOM_INTEGER, 32, 1, &time);
                notify(c, request, request->property);
            } else if (answer != answers.end()) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                    request->target, 8, uint32_t(answer->second.size()),
                                    answer->second.data());
                notify(c, request, request->property);
            } else {
                notify(c, request, XCB_ATOM_NONE);
            }
        }
        std::free(event);
        xcb_flush(c);
    }
    xcb_disconnect(c);
    return 0;
}
