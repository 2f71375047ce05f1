#pragma once
// The desktop's light or dark preference and its high-contrast state.

#include <memory>

namespace quarlo {

class ThemeProbe {
public:
    virtual ~ThemeProbe() = default;
    /// True when the desktop asks for a light theme; false for dark, for no preference and
    /// whenever the desktop cannot be asked.
    virtual bool prefers_light() const = 0;
    /// True only when the desktop reports high contrast.
    virtual bool high_contrast() const = 0;
};

/// The probe of this platform's desktop. Interface thread only.
std::unique_ptr<ThemeProbe> create_theme_probe();

}  // namespace quarlo
