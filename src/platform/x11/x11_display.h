#pragma once

namespace quarlo {

/// True when the application runs on a real X display (the offscreen platform reports an
/// X11 interface without one).
bool x11_display_available();

}  // namespace quarlo
