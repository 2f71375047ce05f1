#pragma once
// A rename onto a name another tag already has, without asking for a merge.
// Derives from std::invalid_argument so callers that only report a refusal still catch it.

#include <stdexcept>

namespace quarlo {

class TagNameTakenError : public std::invalid_argument {
public:
    TagNameTakenError() : std::invalid_argument("A tag with this name already exists.") {}
};

}  // namespace quarlo
