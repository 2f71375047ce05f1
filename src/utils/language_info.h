#pragma once

#include <QString>

namespace quarlo {

/// One interface language as the settings window lists it.
struct LanguageInfo {
    QString code;
    QString name;         ///< English name
    QString native_name;  ///< the language's own name for itself
    bool rtl = false;
};

}  // namespace quarlo
