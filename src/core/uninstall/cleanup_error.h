#pragma once

#include <QString>

#include <stdexcept>

namespace quarlo {

/// A removal step of the uninstall clean-up failed; the text names the path concerned.
class CleanupError : public std::runtime_error {
public:
    explicit CleanupError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    const QString& message() const { return message_; }

private:
    QString message_;
};

}  // namespace quarlo
