#pragma once
// A tag name is empty or longer than the store allows after cleaning.
// Derives from std::invalid_argument so callers that only report a refusal still catch it.

#include <stdexcept>

namespace quarlo {

class TagNameLengthError : public std::invalid_argument {
public:
    TagNameLengthError() : std::invalid_argument("Tag names must contain between 1 and 32 characters.") {}
};

}  // namespace quarlo
