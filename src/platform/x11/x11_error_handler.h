#pragma once

namespace quarlo {

/// Makes protocol errors on our Xlib connections non-fatal: Xlib's default handler ends the
/// process, and a window that closes between two requests is ordinary on a desktop. The
/// failing call reports the error through its own result.
void install_x11_error_handler();

}  // namespace quarlo
