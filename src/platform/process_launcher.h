#pragma once
// Starts programs detached from this process.

#include <QStringList>

#include <optional>

namespace quarlo {

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    /// Starts command[0] with the rest as arguments, without waiting; false on failure.
    virtual bool start_detached(const QStringList& command) = 0;
};

/// The process-wide launcher for this platform.
ProcessLauncher& process_launcher();

/// Starts a fresh copy of the program (see relaunch_command) and returns at once.
/// Throws std::runtime_error when it cannot be started.
void launch_windowed(ProcessLauncher& launcher,
                     const std::optional<QStringList>& arguments = std::nullopt);

}  // namespace quarlo
