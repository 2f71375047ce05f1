/*
 * Refuses each request to show a share sheet with a fixed error, and hands out one shared
 * instance.
 */
#include "platform/x11/unavailable_share_sheet.h"

namespace quarlo {

ShareResult UnavailableShareSheet::show(quintptr, quint64, const PreparedSharePayload&, Client&) {
    return ShareResult::failed(QStringLiteral("package_identity_required"));
}

ShareSheet& share_sheet() {
    static UnavailableShareSheet instance;
    return instance;
}

}  // namespace quarlo
