#pragma once
// The help window's own English text: twenty sections, each a title and a body of a few short
// paragraphs. It is shown when the language's locale file carries no sections of its own.

#include <array>
#include <cstddef>

namespace quarlo {

struct HelpSectionText {
    const char* title;
    const char* body;
};

inline constexpr std::size_t HELP_SECTION_COUNT = 20;

extern const std::array<HelpSectionText, HELP_SECTION_COUNT> HELP_SECTIONS;

}  // namespace quarlo
