#pragma once

#include <QString>

#include <stdexcept>

namespace quarlo {

/// A payload that cannot be shared. The text is "unsupported_payload", "empty_payload", or
/// the path of a file that is missing.
class SharePrepareError : public std::runtime_error {
public:
    SharePrepareError(const QString& text, bool file_not_found)
        : std::runtime_error(text.toStdString()), file_not_found_(file_not_found) {}

    bool file_not_found() const { return file_not_found_; }

private:
    bool file_not_found_;
};

}  // namespace quarlo
