#pragma once
// Whether this process runs as an installed package (a Store install on Windows).

namespace quarlo {

bool has_package_identity();

}  // namespace quarlo
