#pragma once
// Storing these tags would give one item more tags than the store allows.
// Derives from std::invalid_argument so callers that only report a refusal still catch it.

#include <stdexcept>

namespace quarlo {

class TagLimitError : public std::invalid_argument {
public:
    TagLimitError() : std::invalid_argument("An item can have at most 20 tags.") {}
};

}  // namespace quarlo
