#pragma once
// The help window's own English text: twenty sections, each a title and a body of a few short
// paragraphs, and the bodies that stand in for two of them in a build without a web host. It is
// shown when the language's locale file carries no sections of its own.

#include <array>
#include <cstddef>

namespace quarlo {

struct HelpSectionText {
    const char* title;
    const char* body;
};

inline constexpr std::size_t HELP_SECTION_COUNT = 20;

extern const std::array<HelpSectionText, HELP_SECTION_COUNT> HELP_SECTIONS;

/// A section's body for a build that names no web host, which never goes online: `key` is
/// where a language's locale data holds it.
struct HelpBodyWithoutWebHost {
    std::size_t section;
    const char* key;
    const char* body;
};

extern const std::array<HelpBodyWithoutWebHost, 2> HELP_BODIES_WITHOUT_WEB_HOST;

}  // namespace quarlo
