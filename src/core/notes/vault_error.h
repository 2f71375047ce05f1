#pragma once
// A Locked Notes operation that failed; the text is English and meant for the user.

#include "utils/user_error.h"

namespace quarlo {

class VaultError : public UserError {
public:
    explicit VaultError(const QString& message) : UserError(message) {}
};

}  // namespace quarlo
