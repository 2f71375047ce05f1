#pragma once

namespace quarlo {

/// The program's start: prepares the per-user folders and logging, then runs.
int run_application(int argc, char** argv);

}  // namespace quarlo
