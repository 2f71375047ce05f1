#pragma once

#include "platform/theme_probe.h"

namespace quarlo {

/// Answers whatever the test set.
class FakeThemeProbe : public ThemeProbe {
public:
    bool prefers_light() const override { return light; }
    bool high_contrast() const override { return contrast; }

    bool light = false;
    bool contrast = false;
};

}  // namespace quarlo
