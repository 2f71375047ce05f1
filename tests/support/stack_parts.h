#pragma once
// The fakes a Clipboard Stack writes and presses through, for suites that need a Stack: a
// scripted clipboard behind a real payload writer and guard, a scripted desktop and keyboard,
// settings and every folder inside `folder`. Suites that include it link quarlo_core and
// quarlo_platform.

#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "core/stack/clipboard_stack.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/fake/fake_foreground_window.h"
#include "platform/fake/fake_input_synth.h"
#include "utils/config_manager.h"

namespace quarlo::test {

struct StackParts {
    explicit StackParts(const QString& folder)
        : paths(folder),
          settings(folder + QStringLiteral("/config.json"),
                   folder + QStringLiteral("/install_defaults.json")) {}

    ClipboardStack::Services services() { return {writer, clipboard, windows, input, paths, settings}; }

    FakeClipboard clipboard;
    SelfCopyGuard guard;
    FakeAppPaths paths;
    PayloadWriter writer{clipboard, guard, paths};
    FakeForegroundWindow windows;
    FakeInputSynth input;
    ConfigManager settings;
};

}  // namespace quarlo::test
