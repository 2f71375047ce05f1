#include "platform/package_identity.h"

namespace quarlo {

// Linux installs carry no package identity.
bool has_package_identity() {
    return false;
}

}  // namespace quarlo
