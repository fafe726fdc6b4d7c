#include "Http.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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

QString transportError(const QNetworkReply &reply)
{
    // Past a stop request, a cancel is the transfer time-out: nothing else cancels a request.
    if (reply.error() == QNetworkReply::OperationCanceledError ||
        reply.error() == QNetworkReply::TimeoutError)
        return u"The request timed out."_s;
    return reply.errorString();
}

// A local file answers Qt's own GET, not a custom verb.
QNetworkReply *start(QNetworkAccessManager &network, const QNetworkRequest &networkRequest,
                     const HttpRequest &request)
{
    if (request.method == "GET" && request.body.isEmpty())
        return network.get(networkRequest);
    return network.sendCustomRequest(networkRequest, request.method, request.body);
}

const QString cancelled = u"The request was cancelled."_s;

} // namespace

QCoro::Task<Result<HttpReply>> Http::send(HttpRequest request, std::stop_token stop)
{
    if (stop.stop_requested())
        co_return Error(cancelled);

    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : std::as_const(request.headers))
        networkRequest.setRawHeader(name, value);
    networkRequest.setTransferTimeout(int(request.timeout.count()));
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                cacheControl(request.cachePolicy));
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);

    std::unique_ptr<QNetworkReply, decltype([](QNetworkReply *reply) { reply->deleteLater(); })> reply(
        start(m_network, networkRequest, request));
    // Aborted from the event loop, so the awaiting run never resumes inside the caller's stop.
    const std::stop_callback cancel(stop, [target = reply.get()] {
        QMetaObject::invokeMethod(target, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    co_await reply.get();
    if (stop.stop_requested())
        co_return Error(cancelled);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); // 0: not HTTP
    if (reply->error() != QNetworkReply::NoError && !isStatusOnly(reply->error(), status))
        co_return Error(transportError(*reply));
    co_return HttpReply{status, reply->readAll()};
}
