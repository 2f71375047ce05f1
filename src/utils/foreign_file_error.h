#pragma once
// A file of the program's that another user owns or can change, refused rather than used:
// another user could read the history out of it, or put their own content in.

#include <QString>

#include <stdexcept>

namespace quarlo {

class ForeignFileError : public std::runtime_error {
public:
    /// The message is the translated "errors.foreign_file", naming the file and its folder
    /// (English before the translations are loaded).
    explicit ForeignFileError(const QString& file);

    const QString& file() const { return file_; }

private:
    QString file_;
};

}  // namespace quarlo
