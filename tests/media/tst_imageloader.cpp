/*
 * Checks how ImageLoader fetches, refuses, caches and cancels, with a real local server and a
 * temporary cache folder. init makes both anew, each test builds its loaders over an images folder
 * inside that cache folder, and fetch waits for one load to finish. What the cache did is mostly
 * read from the server's request count: a load that leaves the count unchanged was answered
 * without the network.
 */
#include "ImageLoader.h"
#include "MediaScene.h"

#include <QCoro/QCoroTask>
#include <QDirIterator>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// QCoro::waitFor needs a default-constructible result.
Result<QByteArray> fetch(ImageLoader &loader, const QUrl &url)
{
    // Filled in by the coroutine, whose own task returns nothing; waitFor returns once that task
    // is done, so the optional holds a value when it is read.
    std::optional<Result<QByteArray>> result;
    // The closure is kept in a variable because the coroutine reaches its captures through it
    // after each suspension; it must live until waitFor returns.
    const auto run = [&]() -> QCoro::Task<> { result = co_await loader.data(url); };
    QCoro::waitFor(run());
    return *std::move(result);
}

} // namespace

class TestImageLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test and again before each data row, so request counts and
    // caches start empty every time.
    void init();
    void answersFromItsCacheWhateverTheHeaders_data();
    void answersFromItsCacheWhateverTheHeaders();
    void sendsItsUserAgent_data();
    void sendsItsUserAgent();
    void failures_data();
    void failures();
    void aFailureIsNotCached_data();
    void aFailureIsNotCached();
    void localFileNeedsNoStatus();
    void refusesWhatIsNotAPictureFile_data();
    void refusesWhatIsNotAPictureFile();
    void cachesOnlyPicturesAndVideos_data();
    void cachesOnlyPicturesAndVideos();
    void stopCancelsTheRequest();
    void loadersSharingAFolderKeepItsLimit();

private:
    QUrl media(const QString &nameAndQuery) const { return mediaUrl(*m_server, nameAndQuery); }

    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<QTemporaryDir> m_cache;
};

void TestImageLoader::init()
{
    // The folder comes first, since the server is given its path.
    m_cache = std::make_unique<QTemporaryDir>();
    m_server = mediaServer(m_cache->path());
    QVERIFY(m_server);
}

void TestImageLoader::answersFromItsCacheWhateverTheHeaders_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("no caching headers") << QString();
    QTest::newRow("no-store") << u"?cache=no-store"_s;
    QTest::newRow("max-age=0") << u"?cache=max-age=0"_s;
    QTest::newRow("max-age=3600") << u"?cache=max-age=3600"_s;
}

// The second showing never reaches the network: not from the same client (memory), and not
// after a restart (a new client over the same cache folder, so the disk).
void TestImageLoader::answersFromItsCacheWhateverTheHeaders()
{
    QFETCH(QString, query);
    const QUrl url = media(u"photo.jpg"_s + query);
    const QString cacheFolder = m_cache->filePath(u"images"_s);
    {
        // The block ends this loader's life before the next one opens the same folder, as a
        // restart would.
        ImageLoader loader(cacheFolder, ImageServices::configured());
        const Result<QByteArray> first = fetch(loader, url);
        QVERIFY(first.ok());
        QCOMPARE(first.value(), mediaFixture(u"photo.jpg"_s));
        const Result<QByteArray> second = fetch(loader, url);
        QVERIFY(second.ok());
        QCOMPARE(second.value(), first.value());
        // The count goes by path alone, so the query that picks the caching header is left out
        // here.
        QCOMPARE(m_server->requestCount(u"/media/photo.jpg"_s), 1);
    }
    ImageLoader restarted(cacheFolder, ImageServices::configured());
    const Result<QByteArray> afterRestart = fetch(restarted, url);
    QVERIFY(afterRestart.ok());
    QCOMPARE(afterRestart.value(), mediaFixture(u"photo.jpg"_s));
    QCOMPARE(m_server->requestCount(u"/media/photo.jpg"_s), 1);
}

void TestImageLoader::sendsItsUserAgent_data()
{
    QTest::addColumn<bool>("redirected");
    QTest::newRow("direct") << false;
    // Unlike a caller's headers, the agent goes along to another origin.
    QTest::newRow("redirected to another origin") << true;
}

void TestImageLoader::sendsItsUserAgent()
{
    QFETCH(bool, redirected);
    QHttpServer server;
    QByteArray userAgent;
    server.route(u"/picture.png"_s, [&userAgent](const QHttpServerRequest &request) {
        userAgent = request.value("User-Agent");
        return QHttpServerResponse("image/png", mediaFixture(u"picture.png"_s));
    });
    // With no port given the system picks a free one; 0 means that listening failed.
    const quint16 port = server.listen(QHostAddress::LocalHost);
    QVERIFY(port != 0);

    const QUrl origin(u"http://127.0.0.1:%1"_s.arg(port));
    // Set for both rows, but it matters only when the load starts at m_server. The direct row asks
    // the other server itself.
    m_server->setRedirect(origin);

    ImageLoader loader(m_cache->filePath(u"images"_s), ImageServices::configured());
    QVERIFY(
        fetch(loader, (redirected ? m_server->baseUrl() : origin).resolved(QUrl(u"/picture.png"_s))).ok());
    QCOMPARE(userAgent, "Quillet/1.3 (iOS; https://github.com/vantrel/quillet)");
}

void TestImageLoader::failures_data()
{
    // An address starting with media: names a file on m_server. The full address can't be written
    // here, because Qt Test fills in the rows before init starts the server they will use, and
    // each row gets a new one.
    QTest::addColumn<QString>("address");
    QTest::addColumn<RepositoryServer::Failure>("failure");
    QTest::newRow("404 with an HTML page") << u"media:missing.png"_s << RepositoryServer::Failure::None;
    QTest::newRow("400 refusal") << u"media:photo.jpg?cache=bogus"_s << RepositoryServer::Failure::None;
    QTest::newRow("connection closed") << u"media:photo.jpg"_s << RepositoryServer::Failure::CloseConnection;
    QTest::newRow("connection refused")
        << RepositoryServer::closedOrigin().resolved(QUrl(u"/media/picture.png"_s)).toString()
        << RepositoryServer::Failure::None;
    QTest::newRow("missing local file")
        << u"file:///nonexistent/picture.png"_s << RepositoryServer::Failure::None;
}

void TestImageLoader::failures()
{
    QFETCH(QString, address);
    QFETCH(RepositoryServer::Failure, failure);
    m_server->setFailure(failure);
    // The prefix is six characters long, so media:missing.png becomes missing.png under the
    // server's media address.
    const QUrl url = address.startsWith(u"media:"_s) ? media(address.mid(6)) : QUrl(address);

    ImageLoader loader(m_cache->filePath(u"images"_s), ImageServices::configured());
    const Result<QByteArray> result = fetch(loader, url);
    QVERIFY(!result.ok());
    QVERIFY(!result.error().description().isEmpty());
}

void TestImageLoader::aFailureIsNotCached_data()
{
    QTest::addColumn<RepositoryServer::Failure>("failure");
    QTest::newRow("404 with an HTML page") << RepositoryServer::Failure::NotFound;
    QTest::newRow("cut off mid-body") << RepositoryServer::Failure::Truncated;
}

// Neither a refusal nor half a picture is worth keeping: once the picture is there, it loads.
void TestImageLoader::aFailureIsNotCached()
{
    QFETCH(RepositoryServer::Failure, failure);
    ImageLoader loader(m_cache->filePath(u"images"_s), ImageServices::configured());
    m_server->setFailure(failure);
    QVERIFY(!fetch(loader, media(u"picture.png"_s)).ok());
    m_server->setFailure(RepositoryServer::Failure::None);
    const Result<QByteArray> result = fetch(loader, media(u"picture.png"_s));
    QVERIFY(result.ok());
    QCOMPARE(result.value(), mediaFixture(u"picture.png"_s));
    // One request for the failed load and one for the good one; a count of 1 would mean that the
    // second load never asked the server.
    QCOMPARE(m_server->requestCount(u"/media/picture.png"_s), 2);
}

// A file address has no HTTP status to report, and the loader must not take that for a failure.
void TestImageLoader::localFileNeedsNoStatus()
{
    ImageLoader loader(m_cache->filePath(u"images"_s), ImageServices::configured());
    const QUrl file = QUrl::fromLocalFile(QStringLiteral(QUILLET_MEDIA_FIXTURES "/picture.png"));
    const Result<QByteArray> result = fetch(loader, file);
    QVERIFY(result.ok());
    QCOMPARE(result.value(), mediaFixture(u"picture.png"_s));
}

void TestImageLoader::refusesWhatIsNotAPictureFile_data()
{
    QTest::addColumn<QString>("address"); // "fifo:" and "large:" are made in a temporary folder
    // Files under /proc usually report a length of 0 whatever they hold, so their stated size says
    // nothing about what reading them gives.
    QTest::newRow("the process's environment") << u"file:///proc/self/environ"_s;
    QTest::newRow("a kernel setting") << u"file:///sys/kernel/mm/transparent_hugepage/enabled"_s;
    QTest::newRow("an endless device") << u"file:///dev/zero"_s;
    // Opening a pipe to read normally waits until someone opens it to write, which never happens
    // here; the load has to end with an error, not hang.
    QTest::newRow("a pipe nobody writes") << u"fifo:"_s;
    QTest::newRow("larger than the limit") << u"large:"_s;
    QTest::newRow("a data address") << u"data:image/png;base64,iVBORw0KGgo="_s;
}

void TestImageLoader::refusesWhatIsNotAPictureFile()
{
    QFETCH(QString, address);
    const QTemporaryDir folder;
    QUrl url(address);
    if (address == u"fifo:"_s) {
        const QString path = folder.filePath(u"pipe.png"_s);
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        url = QUrl::fromLocalFile(path);
    } else if (address == u"large:"_s) {
        QFile file(folder.filePath(u"large.png"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest excess there is.
        QVERIFY(file.resize(ImageLoader::maximumSize + 1)); // sparse: no disk space taken
        url = QUrl::fromLocalFile(file.fileName());
    }
    ImageLoader loader(m_cache->filePath(u"images"_s), ImageServices::configured());
    const Result<QByteArray> result = fetch(loader, url);
    QVERIFY(!result.ok());
    QVERIFY(!result.error().description().isEmpty());
}

void TestImageLoader::cachesOnlyPicturesAndVideos_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("requests"); // for three showings, the last after a restart
    QTest::newRow("a photo") << u"photo.jpg"_s << 1;
    QTest::newRow("a drawing") << u"drawing.svg"_s << 1;
    // What a captive portal sends with 200 in place of the picture.
    QTest::newRow("an HTML page") << u"page.html"_s << 3;
}

void TestImageLoader::cachesOnlyPicturesAndVideos()
{
    QFETCH(QString, name);
    QFETCH(int, requests);
    const QString cacheFolder = m_cache->filePath(u"images"_s);
    {
        ImageLoader loader(cacheFolder, ImageServices::configured());
        QVERIFY(fetch(loader, media(name)).ok());
        QVERIFY(fetch(loader, media(name)).ok());
    }
    ImageLoader restarted(cacheFolder, ImageServices::configured());
    const Result<QByteArray> last = fetch(restarted, media(name));
    QVERIFY(last.ok());
    QCOMPARE(last.value(), mediaFixture(name));
    // For the photo the first load asks the server, the second is answered from memory and the
    // third from disk, which makes 1. The HTML page loads successfully each time but is not kept,
    // so three loads make 3 requests.
    QCOMPARE(m_server->requestCount(u"/media/"_s + name), requests);
}

void TestImageLoader::stopCancelsTheRequest()
{
    // Thirty seconds is well beyond the five that QTRY_VERIFY waits by default, so a result in
    // time can come only from the stop, not from the delayed answer.
    m_server->setFailure(RepositoryServer::Failure::Slow, std::chrono::seconds(30));
    ImageLoader loader(m_cache->filePath(u"images"_s), ImageServices::configured());
    std::stop_source stop;
    std::optional<Result<QByteArray>> result;
    auto run = [&]() -> QCoro::Task<> {
        result = co_await loader.data(media(u"picture.png"_s), stop.get_token());
    };
    // The coroutine starts at once and carries on without being awaited, which leaves the test
    // free to stop it halfway.
    run();
    // Waits until the request has reached the server, so that the stop meets a load under way and
    // not one yet to be sent.
    QTRY_COMPARE(m_server->requestCount(u"/media/picture.png"_s), 1);
    stop.request_stop();
    QTRY_VERIFY(result.has_value());
    // A stopped load still finishes, with an error as its result, so whoever awaits it is not left
    // waiting.
    QVERIFY(!result->ok());
}

// Each loader stands for a process of its own: one client, one disk cache, over the same folder.
void TestImageLoader::loadersSharingAFolderKeepItsLimit()
{
    constexpr qint64 limit = 10'000; // about four photos with their cache headers
    const QString cacheFolder = m_cache->filePath(u"images"_s);
    // All four stay alive together, so each writes to a folder that the others are changing too.
    std::vector<std::unique_ptr<ImageLoader>> loaders;
    for (int process = 0; process < 4; ++process)
        loaders.push_back(
            std::make_unique<ImageLoader>(cacheFolder, ImageServices::configured(), nullptr, limit));
    // The query makes 4 times 3, or 12, different addresses, so no load is answered by an earlier
    // one. With room for about four photos, this is some three times what the folder may hold, and
    // older entries have to go. Taking turns means that each loader writes again after the others
    // have added files it did not write itself.
    for (int copy = 0; copy < 3; ++copy) {
        for (std::size_t process = 0; process < loaders.size(); ++process)
            QVERIFY(fetch(*loaders[process], media(u"photo.jpg?copy=%1-%2"_s.arg(process).arg(copy))).ok());
    }
    // Adds up the files really on disk, hidden ones and subfolders included, and does not rely on
    // any loader's own count.
    qint64 size = 0;
    QDirIterator it(cacheFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        size += it.nextFileInfo().size();
    // The lower bound matters as well: a cache that stored nothing would keep any limit.
    QVERIFY2(size > 0 && size <= limit, qPrintable(QString::number(size)));
}

QTEST_GUILESS_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
