#pragma once
// The maker's endpoints that the build decides, beside the addresses of constants.h.

namespace quarlo {

/// The host that serves the update feed and the supporters list: the build setting
/// QUARLO_WEB_HOST, empty by default. Empty means the program fetches nothing at all.
extern const char WEB_HOST[];
/// Whether the build names a web host: without one nothing is ever fetched.
inline bool has_web_host() {
    return WEB_HOST[0] != '\0';
}
/// The product's Microsoft Store id; the product has no Store listing yet.
inline constexpr char MS_STORE_PRODUCT_ID[] = "";
/// The maker's own donation page.
inline constexpr char DONATE_URL[] = "https://quarlo.app/donate";
/// The maker's page on an outside donation service.
inline constexpr char DONATION_SERVICE_URL[] = "https://quarlo.app/donate/coffee";

}  // namespace quarlo
