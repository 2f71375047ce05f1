#pragma once
// A collection saved under a name another collection already has (compared without regard to
// case). Derives from SqliteError, the constraint failure it stands for, so callers that
// report any store error still catch it.

#include "core/store/sqlite_error.h"

namespace quarlo {

class CollectionNameTakenError : public SqliteError {
public:
    using SqliteError::SqliteError;
};

}  // namespace quarlo
