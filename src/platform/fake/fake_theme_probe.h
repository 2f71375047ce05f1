#pragma once

#include "platform/theme_probe.h"

namespace quarlo {

/// Answers whatever the test set; set() also announces it, as a desktop's change would.
class FakeThemeProbe : public ThemeProbe {
public:
    bool prefers_light() const override { return light; }
    bool high_contrast() const override { return contrast; }
    void set(bool light_theme, bool high_contrast_on) {
        light = light_theme;
        contrast = high_contrast_on;
        notify_change();
    }

    bool light = false;
    bool contrast = false;
};

}  // namespace quarlo
