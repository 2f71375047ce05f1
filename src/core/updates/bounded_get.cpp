/*
 * Fetches one document by running a local event loop on the calling thread. bounded_get() checks
 * the address, collects the body as it arrives and then returns it or throws. The size cap, an
 * outside abort and the time-out all end the reply as a cancelled operation, so reply_failure()
 * has to tell them apart afterwards. The reply is registered with the abort object while it runs
 * and must be withdrawn before it is destroyed.
 */
#include "core/updates/bounded_get.h"

#include "core/updates/fetch_abort.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace quarlo {
namespace {

// Replies are read as they arrive, so the reply itself never holds much more than this.
constexpr qint64 BOUNDED_GET_READ_BUFFER = 65536;

std::runtime_error fetch_error(const QString& text) {
    return std::runtime_error(text.toStdString());
}

bool is_loopback_host(const QUrl& url) {
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

QUrl checked_url(const QString& text) {
    if (text.trimmed().isEmpty())
        throw fetch_error(QStringLiteral("No web host is configured."));
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool allowed = scheme == QLatin1String("https") ||
                         (scheme == QLatin1String("http") && is_loopback_host(url));
    // toDisplayString() leaves out a password contained in the address, so it does not end up in
    // the message.
    if (!url.isValid() || url.host().isEmpty() || !allowed)
        throw fetch_error(QStringLiteral("Refused address: %1").arg(url.toDisplayString()));
    return url;
}

QNetworkRequest build_request(const QUrl& url, const BoundedGet& request) {
    QNetworkRequest out(url);
    out.setHeader(QNetworkRequest::UserAgentHeader, request.user_agent);
    // Qt would otherwise announce the user's language.
    out.setRawHeader("Accept-Language", "*");
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    out.setMaximumRedirectsAllowed(5);
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The time-out counts from the last transfer progress, so a slow but steady reply may take
    // longer in total.
    out.setTransferTimeout(int(request.timeout.count()));
    return out;
}

// The order of the tests matters. The cap and abort() are asked first because both also appear as
// OperationCanceledError; only what remains of that error is a time-out.
QString reply_failure(QNetworkReply& reply, bool too_large, const BoundedGet& request) {
    if (too_large)
        return request.too_large_message;
    if (request.abort && request.abort->aborted())
        return QStringLiteral("The download was cancelled.");
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("Timed out after %1 ms.").arg(request.timeout.count());
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply.error() == QNetworkReply::NoError && (status < 200 || status > 299))
        return QStringLiteral("HTTP status %1.").arg(status);
    // Status 0 means that no HTTP answer came, for example when the connection was refused; then
    // only Qt's own text is left to report.
    if (status != 0)
        return QStringLiteral("HTTP status %1: %2").arg(status).arg(reply.errorString());
    return reply.errorString();
}

}  // namespace

QByteArray bounded_get(const BoundedGet& request) {
    const QUrl url = checked_url(request.url);
    // A manager of its own: no cookies, cache or connections shared with any other request.
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> reply(manager.get(build_request(url, request)));
    reply->setReadBufferSize(BOUNDED_GET_READ_BUFFER);
    QByteArray body;
    bool too_large = false;
    QEventLoop loop;
    // Asks for at most one byte beyond the cap. With max_bytes 100 and 90 bytes held it reads up
    // to 11, and a total of 101 proves the body too large without keeping more.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Counted as the bytes come, whatever Content-Length announced.
        const QByteArray chunk = reply->read(request.max_bytes + 1 - body.size());
        body.append(chunk);
        if (body.size() > request.max_bytes) {
            too_large = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // False means abort() was called before this reply was registered, so nobody else will end it.
    const bool watched = !request.abort || request.abort->watch(reply.get());
    if (!watched)
        reply->abort();
    // An abort above can finish the reply before the loop runs. The quit() it triggers would then
    // have no effect, and exec() would wait forever.
    if (!reply->isFinished())
        loop.exec();
    if (request.abort)
        request.abort->watch(nullptr);
    // Takes up bytes still waiting in the reply when it finished, under the same limit.
    if (!too_large && reply->error() == QNetworkReply::NoError && reply->bytesAvailable() > 0)
        body.append(reply->read(request.max_bytes + 1 - body.size()));
    if (body.size() > request.max_bytes)
        too_large = true;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (too_large || reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        throw fetch_error(reply_failure(*reply, too_large, request));
    return body;
}

QString decode_strict_utf8(const QByteArray& bytes, const QString& message) {
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // Storing the result as a QString runs the conversion here; hasError() means nothing before
    // that.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw fetch_error(message);
    return text;
}

}  // namespace quarlo
