#pragma once
// Whether this platform has a store whose review page the program can open.

namespace quarlo {

/// False on Linux: there is no store listing, so the schedule's review slots are passed over.
bool store_review_available();

}  // namespace quarlo
