#include "platform/free_memory.h"

#include <malloc.h>

namespace quarlo {

void return_free_memory() {
    malloc_trim(0);
}

}  // namespace quarlo
