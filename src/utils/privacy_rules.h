#pragma once
// The privacy and quality rules that keep sensitive or trivial copies out of the history.

#include "utils/privacy_decision.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <stdexcept>

namespace quarlo {

inline constexpr int MAX_CUSTOM_REGEX_LENGTH = 256;
inline constexpr int CUSTOM_REGEX_CHUNK_SIZE = 65536;

/// A user pattern refused because it could make matching run for a very long time.
class UnsafeCustomRegex : public std::invalid_argument {
public:
    UnsafeCustomRegex() : std::invalid_argument("unsafe or overly complex pattern") {}
};

/// A user pattern the regular-expression engine rejects; what() is the engine's message.
class InvalidCustomRegex : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// Decides whether a change may be stored under the settings in `config`.
PrivacyDecision should_store_clip(const QString& text, const QString& source_app,
                                  const QString& source_exe, const QString& content_type,
                                  const QVariantMap& config);

/// True when the window title names a private-browsing window.
bool is_private_window_title(const QString& title);

/// The names of the built-in sensitive-text patterns.
QStringList builtin_pattern_names();
/// Whether the built-in pattern `name` finds something in `text` (false for unknown names).
bool builtin_pattern_matches(const QString& name, const QString& text);

/// Throws UnsafeCustomRegex or InvalidCustomRegex.
QRegularExpression compile_custom_pattern(const QString& rule);
/// Searches `text` in overlapping windows; throws as compile_custom_pattern.
bool custom_pattern_matches(const QString& rule, const QString& text);

}  // namespace quarlo
