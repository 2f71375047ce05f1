#pragma once

#include "platform/share_sheet.h"

namespace quarlo {

/// Linux desktops offer no share sheet to a program; it reports itself as a process that may
/// not share, as an unpackaged Windows run does.
class UnavailableShareSheet : public ShareSheet {
public:
    bool has_package_identity() const override { return false; }
    ShareResult show(quintptr window, quint64 session, const PreparedSharePayload& payload,
                     Client& client) override;
    void release(quint64) override {}
};

}  // namespace quarlo
