/*
 * Downloads the update feed within a size and time limit, checks the answer step by step and turns
 * it into one result. A step that refuses the answer throws, and fetch_latest_update catches the
 * exception and puts its text in the result's error. Versions are compared piece by piece as
 * strings of digits. The install channel alone decides where the update is obtained, whatever the
 * feed says.
 */
#include "core/updates/update_checker.h"

#include "core/updates/bounded_get.h"
#include "platform/package_identity.h"
#include "utils/build_endpoints.h"
#include "utils/config_manager.h"
#include "utils/json_bridge.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QStringList>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcUpdateChecker, "update_checker")

namespace quarlo {
namespace {

// The decimal digits of each piece, leading zeros dropped ("" for none), so pieces of any
// length compare without reading them into a fixed-size integer.
QStringList version_parts(const QString& version) {
    QStringList parts;
    for (const QString& piece : QString(version).replace(QLatin1Char('-'), QLatin1Char('.')).split(QLatin1Char('.'))) {
        // "v1.10-beta2" gives "1", "10" and "2"; a piece of "0" gives "", the same as a piece
        // without digits.
        QString digits;
        for (const QChar c : piece) {
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && !(digits.isEmpty() && c == QLatin1Char('0')))
                digits.append(c);
        }
        parts.append(digits);
    }
    return parts;
}

int compare_version_part(const QString& left, const QString& right) {
    // With leading zeros gone, the longer string is the larger number, so "10" beats "9"; at equal
    // length the text order is the numeric order.
    if (left.size() != right.size())
        return left.size() > right.size() ? 1 : -1;
    const int order = left.compare(right);
    return order > 0 ? 1 : (order < 0 ? -1 : 0);
}

QString latest_version_text(const QVariant& document) {
    if (document.typeId() != QMetaType::QVariantMap)
        throw std::runtime_error("Update response is not a JSON object.");
    const QVariant value = document.toMap().value(QStringLiteral("latest_version"));
    QString text;
    // Text and numbers are accepted. A missing key, a null, a boolean, a list or an object leaves
    // the text empty and is refused below, as is a blank string.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        text = value.toString().trimmed();
        break;
    default:
        break;
    }
    if (text.isEmpty())
        throw std::runtime_error("latest_version is missing.");
    return text;
}

}  // namespace

QString update_feed_url(const QString& host) {
    if (host.isEmpty())
        return {};
    return QStringLiteral("https://") + host + QStringLiteral("/updates/") + QLatin1String(APP_SLUG) +
           QStringLiteral("/latest.json");
}

QString default_update_url() {
    return update_feed_url(QString::fromUtf8(WEB_HOST));
}

QString store_url() {
    return QStringLiteral("ms-windows-store://pdp/?ProductId=") + QLatin1String(MS_STORE_PRODUCT_ID);
}

QString website_url() {
    return QString::fromLatin1(PRODUCT_PAGE_URL);
}

int compare_versions(const QString& left, const QString& right) {
    QStringList a = version_parts(left);
    QStringList b = version_parts(right);
    // The shorter version is filled up with empty pieces, which equal zero: "1.2" and "1.2.0" are
    // equal, while "1.2" is older than "1.2.1" because "" is shorter than "1".
    while (a.size() < b.size())
        a.append(QString());
    while (b.size() < a.size())
        b.append(QString());
    // The first piece that differs decides, so "2.0" is newer than "1.9.9".
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (const int order = compare_version_part(a[i], b[i]))
            return order;
    }
    return 0;
}

QString detect_install_channel() {
    return has_package_identity() ? QStringLiteral("store") : QStringLiteral("exe");
}

QString update_destination(const QString& channel) {
    return channel.trimmed().toLower() == QLatin1String("store") ? store_url() : website_url();
}

UpdateCheckResult fetch_latest_update(const UpdateFetchOptions& options) {
    UpdateCheckResult result;
    // Set before anything can throw, so a failed result still carries the version, the channel and
    // the time.
    result.current_version = options.current_version;
    result.channel = options.channel ? *options.channel : detect_install_channel();
    result.checked_at = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    try {
        BoundedGet request;
        request.url = options.update_url ? *options.update_url : default_update_url();
        request.user_agent = QLatin1String(APP_TECH_ID) + QLatin1Char('/') + options.current_version;
        request.timeout = options.timeout;
        request.max_bytes = MAX_UPDATE_RESPONSE_BYTES;
        request.too_large_message = QStringLiteral("Update response is too large.");
        request.abort = options.abort;
        const QByteArray body = bounded_get(request);
        // Called for its check alone: the decoded text is dropped and the parser gets the raw
        // bytes.
        decode_strict_utf8(body, QStringLiteral("Update response is not valid UTF-8."));
        QVariant document;
        try {
            document = json::parse(body);
        } catch (const JsonError& e) {
            throw std::runtime_error(std::string("Update response is not valid JSON: ") + e.what());
        }
        const QString latest = latest_version_text(document);
        const bool available = compare_versions(latest, options.current_version) > 0;
        const ConfigManager& settings = options.settings ? *options.settings : cfg();
        // The skipped version must match the feed's text exactly: skipping "1.2" does not hide
        // "1.2.0", although the two compare as equal. A manual check ignores the skip and still
        // offers the version.
        const bool skipped = available && !options.manual &&
                             latest == setting_text(settings, keys::SKIP_UPDATE_VERSION, QString());
        // Reached only after download, parsing and comparison went through, so a failed result
        // keeps its version and address empty.
        result.ok = true;
        result.latest_version = latest;
        result.update_available = available && !skipped;
        result.skipped = skipped;
        result.update_url = update_destination(result.channel);
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
        qCDebug(lcUpdateChecker, "Update check failed: %s", e.what());
    }
    return result;
}

}  // namespace quarlo
