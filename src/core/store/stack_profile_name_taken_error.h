#pragma once
// A Stack profile created, renamed or duplicated under a name another profile already has
// (compared without regard to case). Derives from SqliteError, the constraint failure it
// stands for, so an import still counts it as a fault of the record.

#include "core/store/sqlite_error.h"

namespace quarlo {

class StackProfileNameTakenError : public SqliteError {
public:
    using SqliteError::SqliteError;
};

}  // namespace quarlo
