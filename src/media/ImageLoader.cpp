#include "ImageLoader.h"

#include "AppConfig.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <memory>

using namespace Qt::StringLiterals;

ImageLoader::ImageLoader(const QString &cacheFolder, QObject *parent)
    : QObject(parent), m_memory(memoryCapacity)
{
    m_disk.setCacheDirectory(cacheFolder);
    m_disk.setMaximumCacheSize(diskCapacity);
}

// Ends every request still running, so the runs awaiting them finish rather than wait forever.
ImageLoader::~ImageLoader()
{
    const QList<QNetworkReply *> running = m_network.findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : running)
        reply->abort();
}

QByteArray ImageLoader::userAgent()
{
    return "Quillet/1.3 (iOS; " + AppConfig::projectURL().toUtf8() + ")";
}

std::optional<QByteArray> ImageLoader::cached(const QUrl &url)
{
    if (const QByteArray *body = m_memory.object(url))
        return *body;
    const std::unique_ptr<QIODevice> file(m_disk.data(url));
    if (!file)
        return std::nullopt;
    QByteArray body = file->readAll();
    m_memory.insert(url, new QByteArray(body), body.size());
    return body;
}

// Qt's own cache handling would refetch no-store replies and replies without cache headers,
// so bodies are stored here under the requested address, whatever the reply said.
void ImageLoader::store(const QUrl &url, const QByteArray &body)
{
    m_memory.insert(url, new QByteArray(body), body.size());
    QNetworkCacheMetaData metaData;
    metaData.setUrl(url);
    metaData.setSaveToDisk(true);
    if (QIODevice *file = m_disk.prepare(metaData)) {
        if (file->write(body) == body.size())
            m_disk.insert(file);
        else
            m_disk.remove(url);
    }
}

QCoro::Task<Result<QByteArray>> ImageLoader::data(QUrl url, std::stop_token stop)
{
    if (std::optional<QByteArray> body = cached(url))
        co_return *std::move(body);
    if (stop.stop_requested())
        co_return Error(u"The image request was cancelled."_s);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setTransferTimeout(60'000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    QPointer<ImageLoader> self(this);
    std::unique_ptr<QNetworkReply, decltype([](QNetworkReply *reply) { reply->deleteLater(); })> reply(
        m_network.get(request));
    // Aborted from the event loop, so the awaiting run never resumes inside the caller's stop.
    const std::stop_callback cancel(stop, [target = reply.get()] {
        QMetaObject::invokeMethod(target, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    co_await reply.get();
    if (!self || stop.stop_requested())
        co_return Error(u"The image request was cancelled."_s);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() && reply->error() != QNetworkReply::NoError)
        co_return Error(reply->errorString());
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        co_return Error(u"The server answered %1 for the image."_s.arg(status.toInt()));
    QByteArray body = reply->readAll();
    if (status.isValid())
        store(url, body);
    co_return body;
}
