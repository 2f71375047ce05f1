#pragma once
// Raised by snapshot extraction; the message is the text callers log or show.

#include <stdexcept>

namespace quarlo {

class FileSnapshotError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quarlo
