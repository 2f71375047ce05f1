#pragma once
// Handing memory the program has freed back to the system.

namespace quarlo {

/// Returns the heap's free pages to the system. The allocator keeps freed memory for later
/// use; after a one-off read of a whole index that is megabytes the idle program never needs.
void return_free_memory();

/// Unmaps from this process the pages of its files that hold nothing of its own: the code and
/// read-only data of the program and its libraries, as the files hold them. They stay in the
/// system's file cache and map again at their next use; a hidden tray program touches almost
/// none of the tens of megabytes its start and its windows' builds went through.
void release_file_pages();

}  // namespace quarlo
