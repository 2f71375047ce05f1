#pragma once

#include "platform/app_paths.h"

namespace quarlo {

/// The freedesktop layout: APPDATA when set (kept for users who set it), else the XDG folders.
class XdgAppPaths : public AppPaths {
public:
    QString roaming_root() const override;
    QString local_root() const override;
    QString private_temp_root() const override;
    QString private_cache_root() const override;
    QString autostart_dir() const override;
};

}  // namespace quarlo
