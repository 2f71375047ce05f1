#pragma once
// What an image editor window needs of the running program: the entry's one clipboard, the
// share service and the process's share worker. All outlive every editor window.

namespace quarlo {

class ClipboardAccess;
class ImageShareExecutor;
class WindowsShareService;

struct ImageEditorServices {
    /// Copies go here directly, not through the self-copy guard: capture records them.
    ClipboardAccess& clipboard;
    WindowsShareService& share_service;
    ImageShareExecutor& share_executor;
};

}  // namespace quarlo
