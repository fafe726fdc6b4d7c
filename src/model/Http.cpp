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

QString transportError(const QNetworkReply &reply)
{
    // The transfer time-out surfaces as a cancel: nothing else here cancels a request.
    if (reply.error() == QNetworkReply::OperationCanceledError ||
        reply.error() == QNetworkReply::TimeoutError)
        return u"The request timed out."_s;
    return reply.errorString();
}

} // namespace

QCoro::Task<Result<HttpReply>> Http::send(HttpRequest request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : std::as_const(request.headers))
        networkRequest.setRawHeader(name, value);
    networkRequest.setTransferTimeout(int(request.timeout.count()));
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                cacheControl(request.cachePolicy));
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);

    std::unique_ptr<QNetworkReply, decltype([](QNetworkReply *reply) { reply->deleteLater(); })> reply(
        m_network.sendCustomRequest(networkRequest, request.method, request.body));
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return Error(transportError(*reply));
    co_return HttpReply{status.toInt(), reply->readAll()};
}
