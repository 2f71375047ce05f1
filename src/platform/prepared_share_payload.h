#pragma once

#include "platform/windows_share_payload.h"

namespace quarlo {

/// A payload that passed preparation: the kind in lower case and, for files and images, the
/// file's absolute path with links resolved.
struct PreparedSharePayload {
    WindowsSharePayload payload;
};

}  // namespace quarlo
