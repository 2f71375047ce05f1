/*
 * Reports that no store review is available, whatever the system.
 */
#include "platform/store_review.h"

namespace quarlo {

bool store_review_available() {
    return false;
}

}  // namespace quarlo
