#pragma once
// The "--uninstall-cleanup" mode: deletes the kinds of user data the uninstaller names, and
// only what it recognises as the program's own. It runs before anything else of the program
// (no application object, no folders, no log file).

#include "core/uninstall/cleanup_paths.h"
#include "core/uninstall/cleanup_selection.h"

#include <QStringList>

namespace quarlo {

/// Validates every path the run will touch, then removes the selected data. Returns 0;
/// throws CleanupError at the first step that fails (what was deleted before stays deleted;
/// a failed validation deletes nothing).
int run_cleanup(const CleanupSelection& selection, const CleanupPaths& paths);

/// The whole mode: `arguments` are those after the program name. Returns the exit code:
/// 0 done (also with nothing selected, and after printing the help), 1 a step failed
/// (explained on standard error), 2 an unknown switch or a switch without its value.
int run_uninstall_cleanup(const QStringList& arguments);

}  // namespace quarlo
