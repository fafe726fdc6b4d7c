#pragma once

#include "Error.h"
#include "Http.h"
#include "ImageServices.h"

#include <QByteArray>
#include <QCache>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QObject>
#include <QUrl>
#include <stop_token>

// The image client, one per process (the composition root's): its own HTTP client, apart from
// the shared one, with a memory and a disk cache of response bodies. A cached response is used
// whenever one exists, whatever its age or the server's cache headers; the network is asked only
// for addresses never fetched.
class ImageLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 memoryCapacity = 50'000'000;
    static constexpr qint64 diskCapacity = 300'000'000;
    static constexpr qint64 maximumSize = 50'000'000; // of one picture or video

    // `cacheFolder` keeps the disk cache between runs, at most `diskLimit` bytes of it whatever
    // other processes share the folder.
    ImageLoader(const QString &cacheFolder, ImageServices services, QObject *parent = nullptr,
                qint64 diskLimit = diskCapacity);

    // The image services whose page addresses pictures are rewritten from.
    const ImageServices &services() const { return m_services; }
    ~ImageLoader() override;

    static QByteArray userAgent();

    // The body of `url`; fails on a transport error (a reply cut short too), a status outside
    // 200–299, a body over maximumSize, an address neither http, https nor file, or a stop request.
    // A local file (a regular one only) is read off the UI thread and is not cached; a reply is
    // cached only if it is a picture or a video.
    QCoro::Task<Result<QByteArray>> data(QUrl url, std::stop_token stop = {});

    qint64 memoryCacheSize() const { return m_memory.totalCost(); }

private:
    std::optional<QByteArray> cached(const QUrl &url);
    void store(const QUrl &url, const QByteArray &body);

    QNetworkAccessManager m_network;
    Http m_http{m_network};
    QNetworkDiskCache m_disk;
    qint64 m_diskLimit;
    QCache<QUrl, QByteArray> m_memory;
    ImageServices m_services;
};
