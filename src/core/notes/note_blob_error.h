#pragma once
// A stored note that does not open under the key: cut short, changed bytes or a key of another
// PIN (the MAC does not match), partial blocks or bad padding. The text is the cipher's account
// for the log, never a sentence for the user.

#include <stdexcept>

namespace quarlo {

class NoteBlobError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quarlo
