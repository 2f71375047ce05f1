#pragma once
// The Windows-1252 code page, which RTF escapes and the C1 range of HTML character
// references are read in.

#include <optional>

namespace quarlo {

/// The character `byte` stands for; nullopt for the five bytes the code page leaves undefined.
std::optional<char16_t> windows_1252_char(unsigned char byte);

}  // namespace quarlo
