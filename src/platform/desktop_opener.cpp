/*
 * Passes links that openable_link accepts to the process-wide opener, which is the platform's own
 * while no replacement is installed.
 */
#include "platform/desktop_opener.h"

#include "utils/link_recognition.h"

#include <QUrl>

namespace quarlo {

namespace {

// Not owned: whoever installs an opener keeps it alive until it is taken out again.
DesktopOpener* g_replacement_opener = nullptr;

}  // namespace

DesktopOpener& desktop_opener() {
    return g_replacement_opener ? *g_replacement_opener : system_desktop_opener();
}

DesktopOpener* set_desktop_opener(DesktopOpener* opener) {
    DesktopOpener* previous = g_replacement_opener;
    g_replacement_opener = opener;
    return previous;
}

bool open_url(const QString& raw) {
    const std::optional<QUrl> url = openable_link(raw);
    return url && desktop_opener().open(*url);
}

}  // namespace quarlo
