#include "Http.h"

#include <QCoro/QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QNetworkRequest::CacheLoadControl cacheControl(CachePolicy policy)
{
    switch (policy) {
    case CachePolicy::ReloadIgnoringCache:
        return QNetworkRequest::AlwaysNetwork;
    case CachePolicy::PreferCache:
        return QNetworkRequest::PreferCache;
    case CachePolicy::Default:
        break;
    }
    return QNetworkRequest::PreferNetwork;
}

// Qt reports a whole 4xx or 5xx reply as an error of its own; that reply is still the answer.
bool isStatusOnly(QNetworkReply::NetworkError error, int status)
{
    if (status < 400)
        return false;
    switch (error) {
    case QNetworkReply::ProtocolInvalidOperationError: // 400 and 418
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ProxyAuthenticationRequiredError: // 407
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

// Why the transfer was ended here rather than by the server or Qt.
enum class Cut
{
    None,
    TooLarge,
    Deadline,
};

QString transportError(const QNetworkReply &reply, Cut cut, const HttpRequest &request)
{
    switch (cut) {
    case Cut::TooLarge:
        return u"The server's reply is larger than %1."_s.arg(
            QLocale::c().formattedDataSize(request.maximumSize, 1, QLocale::DataSizeSIFormat));
    case Cut::Deadline:
        return u"The server took longer than %1 seconds to send its reply."_s.arg(
            std::chrono::duration<double>(request.deadline).count());
    case Cut::None:
        break;
    }
    // Qt's own words for it ("Decompression failed: ") end in an empty zlib message.
    if ((reply.error() == QNetworkReply::UnknownContentError ||
         reply.error() == QNetworkReply::ProtocolFailure) &&
        reply.hasRawHeader("Content-Encoding"))
        return u"The server's compressed reply is damaged."_s;
    // Past a stop request, a cancel is the transfer time-out: nothing else cancels a request.
    if (reply.error() == QNetworkReply::OperationCanceledError ||
        reply.error() == QNetworkReply::TimeoutError)
        return u"The request timed out."_s;
    return reply.errorString();
}

// Sends one hop. Redirects are left to send(); a local file answers Qt's own GET, not a custom verb.
QNetworkReply *start(QNetworkAccessManager &network, const HttpRequest &request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : std::as_const(request.headers))
        networkRequest.setRawHeader(name, value);
    if (!request.userAgent.isEmpty())
        networkRequest.setHeader(QNetworkRequest::UserAgentHeader, request.userAgent);
    networkRequest.setTransferTimeout(int(request.timeout.count()));
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                cacheControl(request.cachePolicy));
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    if (request.method == "GET" && request.body.isEmpty())
        return network.get(networkRequest);
    return network.sendCustomRequest(networkRequest, request.method, request.body);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &url) { return url.port(url.scheme() == u"https" ? 443 : 80); };
    return a.scheme() == b.scheme() && a.host() == b.host() && port(a) == port(b);
}

// The request that follows a redirect to `target`, or why it is not followed.
Result<HttpRequest> redirected(HttpRequest request, int status, const QUrl &target)
{
    if (target.scheme() != u"http" && target.scheme() != u"https")
        return Error::transport(u"The server redirected the request to an address that is not on the web."_s);
    if (request.url.scheme() == u"https" && target.scheme() == u"http")
        return Error::transport(
            u"The server redirected a secure request to an address that is not secure."_s);
    if (!isSameOrigin(request.url, target))
        request.headers.clear();
    // As browsers do: 301, 302 and 303 turn any other method into a GET; 307 and 308 keep it.
    if (status != 307 && status != 308 && request.method != "GET" && request.method != "HEAD") {
        request.method = "GET";
        request.body.clear();
    }
    request.url = target;
    return request;
}

const QString cancelled = u"The request was cancelled."_s;

// What Qt holds of a reply before it waits for the reader: a fast server's large body then comes
// in steps of about this size, each copied in a few milliseconds.
constexpr qint64 readBufferSize = 1 << 20;

} // namespace

Http::~Http()
{
    const QList<QNetworkReply *> running = m_network.findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : running)
        reply->abort();
}

QCoro::Task<Result<HttpReply>> Http::send(HttpRequest request, std::stop_token stop)
{
    const QDeadlineTimer deadline(request.deadline);
    for (int redirects = 0;; ++redirects) {
        if (stop.stop_requested())
            co_return Error::transport(cancelled);
        std::unique_ptr<QNetworkReply, decltype([](QNetworkReply *reply) { reply->deleteLater(); })> reply(
            start(m_network, request));
        // Aborted from the event loop, so the awaiting run never resumes inside the caller's stop.
        const std::stop_callback cancel(stop, [target = reply.get()] {
            QMetaObject::invokeMethod(target, &QNetworkReply::abort, Qt::QueuedConnection);
        });
        // Shared with the handlers, which may run once more after this run has moved on.
        const auto cut = std::make_shared<Cut>(Cut::None);
        const auto end = [cut, target = reply.get()](Cut why) {
            if (*cut != Cut::None)
                return;
            *cut = why;
            QMetaObject::invokeMethod(target, &QNetworkReply::abort, Qt::QueuedConnection);
        };
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                         [end, limit = request.maximumSize](qint64 received, qint64 total) {
                             if (received > limit || total > limit)
                                 end(Cut::TooLarge);
                         });
        // Taken as it arrives, into one buffer sized by the announced length: reading a large body
        // whole at the end would copy it in one block on the UI thread.
        const auto body = std::make_shared<QByteArray>();
        reply->setReadBufferSize(readBufferSize);
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(),
                         [body, target = reply.get(), limit = request.maximumSize] {
                             const qint64 length =
                                 target->header(QNetworkRequest::ContentLengthHeader).toLongLong();
                             if (length > 0 && length <= limit && body->isEmpty())
                                 body->reserve(qsizetype(length));
                         });
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [body, target = reply.get()] {
            const qint64 available = target->bytesAvailable();
            const qsizetype start = body->size();
            body->resize(start + qsizetype(available));
            const qint64 read = target->read(body->data() + start, available);
            body->resize(start + qsizetype(std::max<qint64>(read, 0)));
        });
        QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()),
                           reply.get(), [end] { end(Cut::Deadline); });
        co_await reply.get();
        if (stop.stop_requested())
            co_return Error::transport(cancelled);

        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); // 0: not HTTP
        if (*cut != Cut::None ||
            (reply->error() != QNetworkReply::NoError && !isStatusOnly(reply->error(), status)))
            co_return Error::transport(transportError(*reply, *cut, request));
        // Qt gives the Location header as it was sent, perhaps relative.
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (!isRedirect(status) || !location.isValid()) {
            body->append(reply->readAll()); // what arrived since the last readyRead
            co_return HttpReply{status,
                                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                                std::move(*body)};
        }
        if (redirects == maximumRedirects)
            co_return Error::transport(u"The server redirected the request too many times."_s);
        const QUrl target = request.url.resolved(location);
        Result<HttpRequest> next = redirected(std::move(request), status, target);
        if (!next)
            co_return next.error();
        request = std::move(next).value();
    }
}
