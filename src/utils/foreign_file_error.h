#pragma once
// A file of the program's that another user owns or can change, refused rather than used:
// another user could read the history out of it, or put their own content in.

#include "utils/user_error.h"

#include <QString>

namespace quarlo {

class ForeignFileError : public UserError {
public:
    /// The message is the translated "errors.foreign_file", naming the file and its folder
    /// (English before the translations are loaded).
    explicit ForeignFileError(const QString& file);

    const QString& file() const { return file_; }

private:
    QString file_;
};

}  // namespace quarlo
