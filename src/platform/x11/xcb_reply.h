#pragma once
// Owns a reply or event that xcb allocated with malloc.

#include <cstdlib>
#include <memory>

namespace quarlo {

struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};

template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

}  // namespace quarlo
