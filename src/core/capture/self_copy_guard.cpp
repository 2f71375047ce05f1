/*
 * Tells the program's own clipboard writes from other programs' copies. A guarded write compares
 * the clipboard's counter before and after, then lists the new counter value, a hash of the
 * payload, or both. Capture asks that list about a change, and a match uses the entry up. A
 * recursive mutex spans the whole write and is lent to capture; a second one guards the list alone
 * and is taken by a write while it holds the first.
 */
#include "core/capture/self_copy_guard.h"

#include "platform/clipboard_access.h"
#include "utils/sha256.h"

#include <QLoggingCategory>
#include <QStringDecoder>

Q_LOGGING_CATEGORY(lcGuard, "clipboard_guard")

namespace quarlo {

SelfCopyGuard::SelfCopyGuard(Clock clock) : clock_(std::move(clock)) {}

QString SelfCopyGuard::payload_identity(const std::optional<QByteArray>& payload) {
    if (!payload || payload->isEmpty())
        return {};
    QByteArray bytes = *payload;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // The conversion to QString runs the decoder, so its error state counts only after it. Bytes
    // that are not UTF-8 are hashed untouched.
    if (!decoder.hasError()) {
        QString uniform = text;
        // CR LF must go first: replacing lone CRs first would turn one CR LF into two line breaks.
        uniform.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        uniform.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        bytes = uniform.toUtf8();
    }
    return sha256_hex(bytes);
}

void SelfCopyGuard::suppress_clipboard_write(ClipboardAccess& clipboard, const QString& reason,
                                             const std::optional<QByteArray>& payload,
                                             const std::function<void()>& write) {
    // Hashed before the lock is taken, so that a large payload does not keep capture waiting.
    const QString identity = payload_identity(payload);
    std::lock_guard access(access_mutex_);
    const std::optional<quint64> before = clipboard.sequence_number();
    write();
    const std::optional<quint64> after = clipboard.sequence_number();
    if (before && after == before)
        return;
    // With a counter of 41 before and 43 after, 43 is registered; when the counter cannot be read
    // afterwards, the hash alone has to identify the change.
    register_change(after && after != before ? after : std::nullopt, identity, reason);
}

void SelfCopyGuard::register_change(std::optional<quint64> sequence, const QString& payload_hash,
                                    const QString& reason) {
    std::lock_guard lock(list_mutex_);
    if (sequence || !payload_hash.isEmpty()) {
        if (int(entries_.size()) >= MAX_SUPPRESSIONS)
            entries_.pop_front();
        entries_.push_back({sequence, payload_hash, clock_() + SUPPRESSION_TTL});
    }
    qCDebug(lcGuard, "Clipboard suppression marked: sequence=%s payload_hash=%s reason=%s",
            sequence ? qPrintable(QString::number(*sequence)) : "None",
            payload_hash.isEmpty() ? "false" : "true", qPrintable(reason));
}

std::unique_lock<std::recursive_mutex> SelfCopyGuard::monitor_clipboard_access() {
    return std::unique_lock(access_mutex_);
}

bool SelfCopyGuard::should_suppress_clipboard(std::optional<quint64> sequence,
                                              const QString& raw_hash,
                                              const std::optional<QByteArray>& raw_payload) {
    std::lock_guard lock(list_mutex_);
    const auto now = clock_();
    // All entries live equally long and are appended in clock order, so the expired ones are at
    // the front.
    while (!entries_.empty() && entries_.front().expires_at <= now)
        entries_.pop_front();
    // Made only when an entry needs it: decoding and hashing a large copy takes a while, and
    // most changes meet an empty list.
    std::optional<QString> uniform_hash;
    const auto matches_uniform = [&](const QString& payload_hash) {
        if (!uniform_hash)
            uniform_hash = payload_identity(raw_payload);
        return payload_hash == *uniform_hash;
    };
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const auto identity_matches = [&] {
            return !it->payload_hash.isEmpty() &&
                   (it->payload_hash == raw_hash || matches_uniform(it->payload_hash));
        };
        // With both counters known they must agree: an entry for 42 does not hide change 43 though
        // the content is the same, since that is a new copy. With either unknown, only a non-empty
        // hash can match.
        const bool matches = (it->sequence && sequence)
                                 ? *it->sequence == *sequence &&
                                       (it->payload_hash.isEmpty() || identity_matches())
                                 : identity_matches();
        if (matches) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

SelfCopyGuard& self_copy_guard() {
    static SelfCopyGuard instance;
    return instance;
}

}  // namespace quarlo
