#pragma once
// The umask of the user's session. The program makes its own files private whatever the
// session's umask is; the files it restores for the user to paste elsewhere are made under
// the session's, as a file manager's copy would be.

#include <sys/types.h>

#include <optional>

namespace quarlo {

/// The umask the session gave the program; without one remembered, the process's own.
mode_t session_umask();
/// Remembers the session's umask before the program sets its own; nullopt forgets it.
void set_session_umask(std::optional<mode_t> mask);

}  // namespace quarlo
