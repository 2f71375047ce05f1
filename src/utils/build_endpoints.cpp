/*
 * Stores the QUARLO_WEB_HOST macro, a string literal, in one constant array.
 */
#include "utils/build_endpoints.h"

namespace quarlo {

const char WEB_HOST[] = QUARLO_WEB_HOST;

}  // namespace quarlo
