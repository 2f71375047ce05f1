#pragma once
// Handing memory the program has freed back to the system.

namespace quarlo {

/// Returns the heap's free pages to the system. The allocator keeps freed memory for later
/// use; after a one-off read of a whole index that is megabytes the idle program never needs.
void return_free_memory();

}  // namespace quarlo
