/*
 * Keeps the application's folders under one base path; the getters are const, yet they create the
 * folder they name.
 */
#pragma once

#include "platform/app_paths.h"

namespace quarlo {

/// Every root inside one folder the test owns.
class FakeAppPaths : public AppPaths {
public:
    explicit FakeAppPaths(QString base);

    QString roaming_root() const override;
    QString local_root() const override;
    QString private_temp_root() const override;
    QString private_cache_root() const override;
    QString autostart_dir() const override;

private:
    QString sub(const char* name) const;
    QString private_sub(const char* name) const;
    // Used as given, so a relative path follows the working directory.
    QString base_;
};

}  // namespace quarlo
