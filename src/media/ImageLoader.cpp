#include "ImageLoader.h"

#include "AppConfig.h"

#include <QNetworkReply>
#include <QPointer>
#include <memory>

using namespace Qt::StringLiterals;

ImageLoader::ImageLoader(const QString &cacheFolder, ImageServices services, QObject *parent)
    : QObject(parent), m_memory(memoryCapacity), m_services(std::move(services))
{
    m_disk.setCacheDirectory(cacheFolder);
    m_disk.setMaximumCacheSize(diskCapacity);
}

ImageLoader::~ImageLoader() = default;

QByteArray ImageLoader::userAgent()
{
    // Read once: it goes out with every picture.
    static const QByteArray agent = "Quillet/1.3 (iOS; " + AppConfig::projectURL().toUtf8() + ")";
    return agent;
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
        co_return Error::transport(u"The image request was cancelled."_s);

    HttpRequest request;
    request.url = url;
    request.userAgent = userAgent();
    request.timeout = std::chrono::seconds(60);

    QPointer<ImageLoader> self(this);
    const Result<HttpReply> reply = co_await m_http.send(std::move(request), stop);
    if (!self || stop.stop_requested())
        co_return Error::transport(u"The image request was cancelled."_s);
    if (!reply)
        co_return reply.error();
    if (reply->status != 0 && (reply->status < 200 || reply->status > 299))
        co_return Error::httpStatus(reply->status,
                                    u"The server answered %1 for the image."_s.arg(reply->status));
    if (reply->status != 0)
        store(url, reply->body);
    co_return reply->body;
}
