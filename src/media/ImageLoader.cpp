#include "ImageLoader.h"

#include "AppConfig.h"
#include "OffThread.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeDatabase>
#include <QNetworkReply>
#include <QPointer>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Each process's QNetworkDiskCache counts only what it wrote itself, so several processes on one
// folder would each fill it to the cap: the folder's real size is what is kept under it, oldest
// files out first, down to nine tenths so that not every insert walks the folder twice.
void trimFolder(const QString &folder, qint64 limit)
{
    struct Entry
    {
        QDateTime modified;
        qint64 size;
        QString path;
    };
    // Files still being written by some process are theirs to finish or drop.
    const QString prepared = QDir(folder).filePath(u"prepared"_s) + u'/';
    QList<Entry> entries;
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (info.filePath().startsWith(prepared))
            continue;
        entries.push_back({info.lastModified(), info.size(), info.filePath()});
        total += info.size();
    }
    if (total <= limit)
        return;
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.modified < b.modified; });
    for (const Entry &entry : std::as_const(entries)) {
        if (total <= limit / 10 * 9)
            break;
        if (QFile::remove(entry.path))
            total -= entry.size;
    }
}

} // namespace

ImageLoader::ImageLoader(const QString &cacheFolder, ImageServices services, QObject *parent,
                         qint64 diskLimit)
    : QObject(parent), m_diskLimit(diskLimit), m_memory(memoryCapacity), m_services(std::move(services))
{
    m_disk.setCacheDirectory(cacheFolder);
    m_disk.setMaximumCacheSize(diskLimit);
    trimFolder(cacheFolder, m_diskLimit);
}

ImageLoader::~ImageLoader() = default;

QByteArray ImageLoader::userAgent()
{
    // Read once: it goes out with every picture.
    static const QByteArray agent = "Quillet/1.3 (iOS; " + AppConfig::projectURL().toUtf8() + ")";
    return agent;
}

namespace {

// A captive portal's page or an error page sent with 200 must not stay as the picture.
bool isMedia(const QByteArray &body)
{
    QBuffer buffer;
    buffer.setData(body);
    QImageReader reader(&buffer);
    if (reader.canRead() && reader.size().isValid())
        return true;
    return QMimeDatabase().mimeTypeForData(body).name().startsWith(u"video/"_s);
}

// A regular file only: a device or a pipe could block or never end, and /proc and /sys hold the
// process's secrets rather than pictures.
Result<QByteArray> readLocalFile(const QString &path, qint64 maximumSize)
{
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    if (!info.isFile() || real.startsWith(u"/proc/"_s) || real.startsWith(u"/sys/"_s))
        return Error::transport(u"%1 is not a picture file."_s.arg(path));
    QFile file(real);
    if (!file.open(QIODevice::ReadOnly))
        return Error::transport(u"Couldn't read %1: %2"_s.arg(path, file.errorString()));
    QByteArray body = file.read(maximumSize + 1);
    if (body.size() > maximumSize)
        return Error::transport(u"%1 is larger than %2."_s.arg(
            path, QLocale::c().formattedDataSize(maximumSize, 1, QLocale::DataSizeSIFormat)));
    return body;
}

// Off the UI thread: a slow disk or a large file would hold up the frames.
QCoro::Task<Result<QByteArray>> readLocalFileOffThread(QString path)
{
    return offThread([path = std::move(path)] { return readLocalFile(path, ImageLoader::maximumSize); });
}

const QString cancelled = u"The image request was cancelled."_s;

} // namespace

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
        if (file->write(body) == body.size()) {
            m_disk.insert(file);
            trimFolder(m_disk.cacheDirectory(), m_diskLimit);
        } else
            m_disk.remove(url);
    }
}

QCoro::Task<Result<QByteArray>> ImageLoader::data(QUrl url, std::stop_token stop)
{
    if (std::optional<QByteArray> body = cached(url))
        co_return *std::move(body);
    if (stop.stop_requested())
        co_return Error::transport(cancelled);
    if (url.isLocalFile()) {
        QPointer<ImageLoader> self(this);
        Result<QByteArray> body = co_await readLocalFileOffThread(url.toLocalFile());
        if (!self || stop.stop_requested())
            co_return Error::transport(cancelled);
        co_return body;
    }
    if (url.scheme() != u"http" && url.scheme() != u"https")
        co_return Error::transport(u"The picture's address is not on the web or a local file."_s);

    HttpRequest request;
    request.url = url;
    request.userAgent = userAgent();
    request.timeout = std::chrono::seconds(60);
    request.deadline = std::chrono::minutes(5);
    request.maximumSize = maximumSize;

    QPointer<ImageLoader> self(this);
    const Result<HttpReply> reply = co_await m_http.send(std::move(request), stop);
    if (!self || stop.stop_requested())
        co_return Error::transport(cancelled);
    if (!reply)
        co_return reply.error();
    if (reply->status != 0 && (reply->status < 200 || reply->status > 299))
        co_return Error::httpStatus(reply->status,
                                    u"The server answered %1 for the image."_s.arg(reply->status));
    if (isMedia(reply->body))
        store(url, reply->body);
    co_return reply->body;
}
