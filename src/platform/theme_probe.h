#pragma once
// The desktop's light or dark preference and its high-contrast state.

#include <functional>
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
    /// Called on the interface thread whenever the desktop reports a change of either.
    void on_change(std::function<void()> handler) { changed_ = std::move(handler); }

protected:
    void notify_change() const {
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};

/// The probe of this platform's desktop. Interface thread only.
std::unique_ptr<ThemeProbe> create_theme_probe();

}  // namespace quarlo
