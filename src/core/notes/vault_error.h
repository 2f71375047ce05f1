#pragma once
// A Locked Notes operation that failed; the text is English and meant for the user.

#include <QString>
#include <stdexcept>

namespace quarlo {

class VaultError : public std::runtime_error {
public:
    explicit VaultError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace quarlo
