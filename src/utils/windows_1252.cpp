#include "utils/windows_1252.h"

namespace quarlo {

namespace {

// 0x80 to 0x9F; 0 marks a byte without a character. Every other byte is Latin-1.
constexpr char16_t C1_RANGE[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

std::optional<char16_t> windows_1252_char(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0)
        return char16_t(byte);
    const char16_t c = C1_RANGE[byte - 0x80];
    if (c == 0)
        return std::nullopt;
    return c;
}

}  // namespace quarlo
