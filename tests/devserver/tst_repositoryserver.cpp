/*
 * Runs a RepositoryServer on a temporary folder and checks over real HTTP what it serves, refuses,
 * delays, cuts short and records. A fresh folder and server are set up before each test function
 * and each data row, so request counts, switched failures and commits do not carry over. A test
 * writes its files, switches the server's behaviour, sends a request through one of the small
 * helpers and compares the Reply that finish() collects. Two tests go further: one serves the
 * sample folder from a second server, the other starts the dev server's executable as a process of
 * its own.
 */
#include "AppConfig.h"
#include "DeckDocument.h"
#include "DeckStore.h"
#include "RepositoryServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using Failure = RepositoryServer::Failure;
using TutorReply = RepositoryServer::TutorReply;

// The two enums are columns of test data, and QTest::addColumn and QFETCH need a declared metatype
// for that.
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(TutorReply)

namespace {

// What is left of a finished request once its QNetworkReply is gone. A default Reply stands for a
// request that did not finish in time: TimeoutError, status 0 and no body.
struct Reply
{
    QNetworkReply::NetworkError error = QNetworkReply::TimeoutError; // until a reply finishes
    // Stays 0 when the connection ends before a status line arrives, which the "close connection"
    // row of failures_data relies on.
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QList<QByteArray> headerNames;
    QByteArray cacheControl;
    QByteArray contentLength;
    QByteArray location;
};

// A partial write counts as failure too. The QFile closes on return, so the bytes are on disk
// before the next request asks for them.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

class RepositoryServerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void decksAreServedAsOnDiskOnEveryRequest();
    void unknownPathsAndMissingFileAreNotFound();
    void failures_data();
    void failures();
    void cutShortRepliesPromiseTheWholeBody_data();
    void cutShortRepliesPromiseTheWholeBody();
    void media_data();
    void media();
    void redirectsKeepThePathAndQuery();
    void redirectsStayOnThisServer();
    void requestsKeptAreBounded_data();
    void requestsKeptAreBounded();
    void tutorReplies_data();
    void tutorReplies();
    void tutorRequestIsRecordedAndEchoed();
    void sampleReadsAndItsPicturesAreServed();
    void contentsInLinesWithGitsSha();
    void contentsPut_data();
    void contentsPut();
    void executablePrintsItsAddressAndEndsOnSigterm();

private:
    // The default time-out is long enough for a slow reply. Tests of stalled replies pass a short
    // one, since that time-out is what ends them.
    Reply get(const QUrl &url, std::chrono::milliseconds transferTimeout = std::chrono::seconds(10));
    Reply explain(const QByteArray &json);
    Reply post(const QString &path, const QByteArray &body, const QByteArray &padding = {});
    Reply finish(QNetworkReply *started);
    Reply put(const QByteArray &body, const QByteArray &authorization);
    QUrl at(const QString &pathAndQuery) const;

    QNetworkAccessManager m_network;
    // Declared before m_server and so destroyed after it, the same order that cleanup() keeps.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RepositoryServer> m_server;
};

void RepositoryServerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The media folder lies inside the served folder, so a file beside decks.json is one step
    // above it. The parent-path rows of media_data build on that.
    QVERIFY(QDir(m_dir->path()).mkdir(u"media"_s));
    m_server = std::make_unique<RepositoryServer>(u"someone"_s, m_dir->path());
    m_server->setMediaFolder(m_dir->filePath(u"media"_s));
    // No port is asked for here, so the tests take the one listen() reports and build their
    // addresses from the server's own URLs.
    const Result<quint16> port = m_server->listen();
    QVERIFY2(port, port ? "" : qPrintable(port.error().description()));
    QCOMPARE(port.value(), m_server->port());
    QVERIFY(m_server->port() != 0);
}

void RepositoryServerTest::cleanup()
{
    // The server goes first, because it was given the folder's path and should not outlive the
    // folder.
    m_server.reset();
    m_dir.reset();
}

Reply RepositoryServerTest::get(const QUrl &url, std::chrono::milliseconds transferTimeout)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(transferTimeout.count()));
    // Redirects are not followed, so a test sees the 302 and its Location itself, and an address
    // named there is not contacted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return finish(m_network.get(request));
}

// Posts `json` to the tutor relay as the app does.
Reply RepositoryServerTest::explain(const QByteArray &json)
{
    QNetworkRequest request(QUrl(m_server->tutorUrl().toString() + u"/explain"_s));
    request.setRawHeader("Content-Type", "application/json");
    return finish(m_network.post(request, json));
}

// Posts `body` to `path`, with `padding` in a header of its own.
Reply RepositoryServerTest::post(const QString &path, const QByteArray &body, const QByteArray &padding)
{
    QNetworkRequest request(at(path));
    request.setRawHeader("Content-Type", "application/json");
    // No header is sent for empty padding, which matches the empty value that lastRequestHeader()
    // gives for a header it does not have.
    if (!padding.isEmpty())
        request.setRawHeader("X-Padding", padding);
    return finish(m_network.post(request, body));
}

// Takes ownership of the started reply and turns it into a Reply. It runs an event loop until the
// reply finishes, so the server, which lives in this same thread, can answer meanwhile.
Reply RepositoryServerTest::finish(QNetworkReply *started)
{
    std::unique_ptr<QNetworkReply> reply(started);
    // Read as it arrives: an aborted reply can no longer be read.
    Reply result;
    connect(reply.get(), &QNetworkReply::readyRead, this, [&] { result.body += reply->readAll(); });
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // The check comes before the wait because the spy would miss a signal that was emitted before
    // it was attached. After ten seconds the default Reply is returned, whose TimeoutError and
    // status 0 match no expected success.
    if (!reply->isFinished() && !finished.wait(10'000))
        return {};
    result.error = reply->error();
    // Without a status line the attribute is an invalid QVariant, and toInt() makes that 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->rawHeader("Content-Type");
    result.headerNames = reply->rawHeaderList();
    result.cacheControl = reply->rawHeader("Cache-Control");
    result.contentLength = reply->rawHeader("Content-Length");
    result.location = reply->rawHeader("Location");
    return result;
}

Reply RepositoryServerTest::put(const QByteArray &body, const QByteArray &authorization)
{
    QNetworkRequest request(m_server->contentsUrl());
    // An empty authorization leaves the header out altogether, which is a different case from
    // sending a wrong one.
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    return finish(m_network.sendCustomRequest(request, "PUT", body));
}

QUrl RepositoryServerTest::at(const QString &pathAndQuery) const
{
    // Joined as text, not through QUrl::setPath(), so that a query in the argument stays a query
    // and an encoded slash stays encoded.
    return QUrl(m_server->baseUrl().toString() + pathAndQuery);
}

void RepositoryServerTest::decksAreServedAsOnDiskOnEveryRequest()
{
    QCOMPARE(m_server->decksUrl(), at(u"/someone/quillet/main/decks.json"_s));
    // The odd spaces and the trailing newline and tab would be lost if the server parsed the
    // document and wrote it out again, so equality shows that the bytes pass through.
    const QByteArray first = "{ \"decks\" : [] }\n\t";
    QVERIFY(writeFile(m_dir->filePath(u"decks.json"_s), first));

    Reply reply = get(m_server->decksUrl());
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, first);
    QCOMPARE(reply.contentType, "text/plain; charset=utf-8");

    // Read afresh, and "{{origin}}" is left alone unless asked for.
    const QByteArray second = "{\"decks\":[{\"id\":\"{{origin}}\",\"name\":\"x\",\"cards\":[]}]}";
    QVERIFY(writeFile(m_dir->filePath(u"decks.json"_s), second));
    QCOMPARE(get(m_server->decksUrl()).body, second);

    m_server->setSubstituteOrigin(true);
    // The origin includes the port, which is known only once the server listens, so the expected
    // text is built from baseUrl() here.
    QCOMPARE(get(m_server->decksUrl()).body,
             QByteArray(second).replace("{{origin}}", m_server->baseUrl().toString().toUtf8()));
    // One request for the first document and two for the second, without and with the
    // substitution.
    QCOMPARE(m_server->requestCount(m_server->decksPath()), 3);
}

void RepositoryServerTest::unknownPathsAndMissingFileAreNotFound()
{
    // The first path names another owner. The second is the right path, but init() writes no
    // decks.json, so the file itself is missing.
    for (const QString &path :
         {u"/someone-else/quillet/main/decks.json"_s, u"/someone/quillet/main/decks.json"_s}) {
        const Reply reply = get(at(path));
        QCOMPARE(reply.status, 404);
        QCOMPARE(reply.contentType, "text/html; charset=utf-8");
        QVERIFY(reply.body.contains("404: Not Found"));
    }
    // A request is counted even when the answer is 404.
    QCOMPARE(m_server->requestCount(u"/someone-else/quillet/main/decks.json"_s), 1);
}

void RepositoryServerTest::failures_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("status"); // 0: no reply at all
    QTest::addColumn<bool>("servesTheFile");

    QTest::newRow("not found") << Failure::NotFound << 404 << false;
    // A 200 with an HTML page: the status alone does not tell the client that this is no deck
    // file, so failures() also checks that DeckDocument refuses the body.
    QTest::newRow("not JSON") << Failure::NotJson << 200 << false;
    QTest::newRow("slow") << Failure::Slow << 200 << true;
    QTest::newRow("close connection") << Failure::CloseConnection << 0 << false;
}

void RepositoryServerTest::failures()
{
    QFETCH(Failure, failure);
    QFETCH(int, status);
    QFETCH(bool, servesTheFile);

    const QByteArray document = "{\"decks\":[]}";
    QVERIFY(writeFile(m_dir->filePath(u"decks.json"_s), document));
    // The 50 ms are far below the ten seconds that get() allows, so the slow row still ends with
    // the whole file.
    m_server->setFailure(failure, std::chrono::milliseconds(50));

    const Reply reply = get(m_server->decksUrl());
    QCOMPARE(reply.status, status);
    // With the connection closed there are no headers or body to compare, and the error is all
    // that is left to check.
    if (status == 0) {
        QCOMPARE(reply.error, QNetworkReply::RemoteHostClosedError);
        return;
    }
    // One comparison serves both kinds of row: the body has to equal the file where it is served
    // and has to differ where it is not.
    QCOMPARE(reply.body == document, servesTheFile);
    if (!servesTheFile) {
        QCOMPARE(reply.contentType, "text/html; charset=utf-8");
        QVERIFY(!DeckDocument::read(reply.body));
    }

    // Switched back at run time.
    m_server->setFailure(Failure::None);
    QCOMPARE(get(m_server->decksUrl()).body, document);
}

void RepositoryServerTest::cutShortRepliesPromiseTheWholeBody_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QNetworkReply::NetworkError>("error");

    const QString decks = u"/someone/quillet/main/decks.json"_s;
    const QString media = u"/media/dot.svg"_s;
    // Truncated closes the connection in the middle of the body, which the client reports as the
    // remote host closing it.
    QTest::newRow("truncated deck file")
        << Failure::Truncated << decks << QNetworkReply::RemoteHostClosedError;
    QTest::newRow("truncated media") << Failure::Truncated << media << QNetworkReply::RemoteHostClosedError;
    // The client's transfer time-out ends a stalled reply.
    QTest::newRow("stalled deck file") << Failure::Stalled << decks << QNetworkReply::OperationCanceledError;
    QTest::newRow("stalled media") << Failure::Stalled << media << QNetworkReply::OperationCanceledError;
}

void RepositoryServerTest::cutShortRepliesPromiseTheWholeBody()
{
    QFETCH(Failure, failure);
    QFETCH(QString, path);
    QFETCH(QNetworkReply::NetworkError, error);

    const QByteArray whole = "{\"decks\":[{\"id\":\"a\",\"name\":\"A deck of some length\",\"cards\":[]}]}";
    QVERIFY(writeFile(m_dir->filePath(u"decks.json"_s), whole));
    // The SVG gets the deck file's text, so the deck and media rows can share one expected length
    // and one expected half.
    QVERIFY(writeFile(m_dir->filePath(u"media/dot.svg"_s), whole));
    m_server->setFailure(failure);

    // The stalled rows last as long as this time-out, so it is kept short. The truncated rows end
    // by themselves.
    const Reply reply = get(at(path), std::chrono::milliseconds(300));
    QCOMPARE(reply.error, error);
    QCOMPARE(reply.status, 200);
    // The header names the full length although half the body arrives: for these 64 bytes
    // Content-Length is 64 and the body is the first 32. That gap is how a client can tell the
    // reply is incomplete.
    QCOMPARE(reply.contentLength, QByteArray::number(whole.size()));
    QCOMPARE(reply.body, whole.left(whole.size() / 2));
}

void RepositoryServerTest::media_data()
{
    QTest::addColumn<QString>("pathAndQuery");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("cacheControl");

    QTest::newRow("svg") << u"/media/dot.svg"_s << 200 << QByteArray("image/svg+xml") << QByteArray();
    QTest::newRow("png") << u"/media/pixel.png"_s << 200 << QByteArray("image/png") << QByteArray();
    QTest::newRow("webm") << u"/media/clip.webm"_s << 200 << QByteArray("video/webm") << QByteArray();
    QTest::newRow("no-store") << u"/media/dot.svg?cache=no-store"_s << 200 << QByteArray("image/svg+xml")
                              << QByteArray("no-store");
    // The value holds an equals sign of its own, so the query has to be split at the first one for
    // "max-age=0" to come back whole.
    QTest::newRow("max-age=0") << u"/media/dot.svg?cache=max-age=0"_s << 200 << QByteArray("image/svg+xml")
                               << QByteArray("max-age=0");
    QTest::newRow("max-age=3600") << u"/media/pixel.png?cache=max-age=3600"_s << 200
                                  << QByteArray("image/png") << QByteArray("max-age=3600");
    // %0D%0A decodes to a line break. Copied into Cache-Control it would start a second header, so
    // the whole request is refused with 400 and no Cache-Control is sent.
    QTest::newRow("header smuggling") << u"/media/dot.svg?cache=max-age=1%0D%0ASet-Cookie:%20a=b"_s << 400
                                      << QByteArray("text/html; charset=utf-8") << QByteArray();
    QTest::newRow("missing") << u"/media/none.svg"_s << 404 << QByteArray("text/html; charset=utf-8")
                             << QByteArray();
    // secret.txt exists one level above the media folder, so a 404 here comes from refusing the
    // path and not from a missing file. The next row spells the dots encoded as well.
    QTest::newRow("encoded parent") << u"/media/..%2Fsecret.txt"_s << 404
                                    << QByteArray("text/html; charset=utf-8") << QByteArray();
    QTest::newRow("encoded dots") << u"/media/%2E%2E%2Fsecret.txt"_s << 404
                                  << QByteArray("text/html; charset=utf-8") << QByteArray();
    // The folder exists, but it is neither listed nor opened as a file.
    QTest::newRow("folder itself") << u"/media/"_s << 404 << QByteArray("text/html; charset=utf-8")
                                   << QByteArray();
}

void RepositoryServerTest::media()
{
    QFETCH(QString, pathAndQuery);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, cacheControl);

    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>";
    QVERIFY(writeFile(m_dir->filePath(u"media/dot.svg"_s), svg));
    QVERIFY(writeFile(m_dir->filePath(u"media/pixel.png"_s), "\x89PNG not really"));
    // The bytes are plain text, yet video/webm is expected, so the type has to follow from the
    // file's name and not from its content.
    QVERIFY(writeFile(m_dir->filePath(u"media/clip.webm"_s), "webm bytes"));
    QVERIFY(writeFile(m_dir->filePath(u"secret.txt"_s), "outside the media folder"));

    const Reply reply = get(at(pathAndQuery));
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.contentType, contentType);
    QCOMPARE(reply.cacheControl, cacheControl);
    // Checked for each row whatever its status, so the text from outside the folder may not turn
    // up in an error page either.
    QVERIFY(!reply.body.contains("outside the media folder"));
    if (status == 200 && pathAndQuery.startsWith(u"/media/dot.svg"))
        QCOMPARE(reply.body, svg);
    // When no caching is asked for, the reply must not carry other headers from which a client
    // could work out a lifetime or revalidate. Otherwise a test of uncached media would depend on
    // them.
    if (cacheControl.isEmpty()) {
        for (const char *name : {"Expires", "ETag", "Last-Modified", "Age"})
            QVERIFY2(!reply.headerNames.contains(name), name);
    }
}

void RepositoryServerTest::redirectsKeepThePathAndQuery()
{
    const QString pathAndQuery = u"/media/dot.svg?cache=no-store"_s;
    // The "/moved" prefix is taken off and the rest becomes the Location, query included. No
    // dot.svg is written in this test, so the redirect does not depend on the file being there.
    const Reply moved = get(at(u"/moved"_s + pathAndQuery));
    QCOMPARE(moved.status, 302);
    QCOMPARE(moved.location, pathAndQuery.toUtf8());

    // With a redirect set, the server sends the same path and query to another origin. Nothing has
    // to listen there, since get() does not follow.
    m_server->setRedirect(QUrl(u"http://localhost:8"_s));
    const Reply elsewhere = get(at(pathAndQuery));
    QCOMPARE(elsewhere.status, 302);
    QCOMPARE(elsewhere.location, "http://localhost:8" + pathAndQuery.toUtf8());
    // The headers of the last request to each path are kept; names match in any case.
    QCOMPARE(m_server->lastRequestHeader(u"/media/dot.svg"_s, "host"),
             m_server->baseUrl().authority().toUtf8());
    // A path that was not requested gives an empty value, not an error.
    QCOMPARE(m_server->lastRequestHeader(u"/media/other.svg"_s, "Host"), QByteArray());
}

// A Location that starts with two slashes names another host, so "//example.com/x" would lead away
// from this server. The slashes left after "/moved" are therefore reduced to one, which makes
// example.com an ordinary first folder of the path.
void RepositoryServerTest::redirectsStayOnThisServer()
{
    for (const QString &moved : {u"/moved//example.com/x"_s, u"/moved///example.com/x"_s}) {
        const Reply reply = get(at(moved));
        QCOMPARE(reply.status, 302);
        QCOMPARE(reply.location, "/example.com/x");
    }
}

void RepositoryServerTest::requestsKeptAreBounded_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("padding");
    QTest::addColumn<int>("status");
    // Whether the body and headers can be read back afterwards. They are kept for a request that
    // was served and dropped for one that was refused.
    QTest::addColumn<bool>("kept");

    const QByteArray ask = "{\"ask\":\"Why?\"}";
    // The filler alone is 1 << 20 = 1,048,576 bytes, and the JSON around it adds 10 more, so the
    // body is just over one MiB.
    const QByteArray large = "{\"ask\":\"" + QByteArray(1 << 20, 'a') + "\"}";
    QTest::newRow("served") << u"/explain"_s << ask << QByteArray(1000, 'p') << 200 << true;
    QTest::newRow("not served") << u"/missing"_s << ask << QByteArray() << 404 << false;
    QTest::newRow("large body") << u"/explain"_s << large << QByteArray() << 413 << false;
    // 65 << 10 is 66,560 bytes in a single header, against 1,000 in the served row. Here the
    // headers are refused with 431, before the small body matters.
    QTest::newRow("large headers") << u"/explain"_s << ask << QByteArray(65 << 10, 'p') << 431 << false;
}

void RepositoryServerTest::requestsKeptAreBounded()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, padding);
    QFETCH(int, status);
    QFETCH(bool, kept);

    QCOMPARE(post(path, body, padding).status, status);
    // Counting does not depend on keeping: a refused request still adds one, though nothing of it
    // can be read back.
    QCOMPARE(m_server->requestCount(path), 1);
    QCOMPARE(m_server->lastRequestBody(path), kept ? body : QByteArray());
    QCOMPARE(m_server->lastRequestHeader(path, "X-Padding"), kept ? padding : QByteArray());
    // The server still answers after a refusal.
    QCOMPARE(explain("{\"ask\":\"Why?\"}").status, 200);
}

void RepositoryServerTest::tutorReplies_data()
{
    QTest::addColumn<TutorReply>("tutorReply");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body"); // the whole JSON reply, or part of an HTML page

    const QByteArray json = "application/json";
    // The two empty objects in the history are enough for "2 earlier turns" in the answer: the
    // turns are counted, and their members are not required.
    const QByteArray valid = "{\"question\":\"Largest planet?\",\"answer\":\"Jupiter\",\"picked\":"
                             "\"Mars\",\"why\":\"\",\"ask\":\"Why?\",\"history\":[{},{}]}";
    const QByteArray answer = "{\"answer\":\"You asked “Why?” about “Largest planet?” (2 earlier turns).\"}";
    const QByteArray badRequest = "{\"error\":\"The request is not a JSON object with a string ask.\"}";
    QTest::newRow("normal") << TutorReply::Normal << valid << 200 << json << answer;
    QTest::newRow("slow") << TutorReply::Slow << valid << 200 << json << answer;
    QTest::newRow("bad gateway") << TutorReply::BadGateway << valid << 502
                                 << QByteArray("text/html; charset=utf-8") << QByteArray("502: Bad Gateway");
    // This row and the two after it are replies with status 200 that a client still has to reject:
    // an array, an object with an error, and an answer that is a number.
    QTest::newRow("JSON array") << TutorReply::JsonArray << valid << 200 << json << QByteArray("[]");
    QTest::newRow("error member") << TutorReply::ErrorMember << valid << 200 << json
                                  << QByteArray("{\"error\":\"rate limited\"}");
    QTest::newRow("non-string answer")
        << TutorReply::NonStringAnswer << valid << 200 << json << QByteArray("{\"answer\":42}");
    // A switched reply stands in for the relay whatever was asked.
    QTest::newRow("switched, not JSON")
        << TutorReply::JsonArray << QByteArray("Why?") << 200 << json << QByteArray("[]");
    QTest::newRow("not JSON") << TutorReply::Normal << QByteArray("Why?") << 400 << json << badRequest;
    QTest::newRow("empty") << TutorReply::Normal << QByteArray() << 400 << json << badRequest;
    // Valid JSON with a string ask inside, but the outermost value is an array, so it is refused
    // like text that is no JSON at all.
    QTest::newRow("array") << TutorReply::Normal << QByteArray("[{\"ask\":\"Why?\"}]") << 400 << json
                           << badRequest;
    QTest::newRow("ask not a string")
        << TutorReply::Normal << QByteArray("{\"ask\":[\"Why?\"]}") << 400 << json << badRequest;
}

void RepositoryServerTest::tutorReplies()
{
    QFETCH(TutorReply, tutorReply);
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);

    constexpr std::chrono::milliseconds delay(100);
    // The delay is passed for each row, but its effect is checked for Slow alone.
    m_server->setTutorReply(tutorReply, delay);
    QElapsedTimer clock;
    // Started before the request goes out, so the measured time covers the server's whole delay.
    clock.start();
    const Reply reply = explain(request);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.contentType, contentType);
    // JSON replies are compared byte for byte. Of an HTML page only the telling part is checked,
    // so its markup can change freely.
    if (contentType == "application/json")
        QCOMPARE(reply.body, body);
    else
        QVERIFY(reply.body.contains(body));
    if (tutorReply == TutorReply::Slow)
        QVERIFY(clock.elapsed() >= delay.count());
}

void RepositoryServerTest::tutorRequestIsRecordedAndEchoed()
{
    // Only the first line of the question; the ask as sent, "%1" and quotes included.
    const QByteArray sent = "{\"question\":\"Which is the largest?\\nA planet.\",\"answer\":\"Jupiter\","
                            "\"picked\":\"Mars\",\"why\":\"Mass.\",\"ask\":\"Not \\\"Mars\\\" %1 — why?\","
                            "\"history\":[{\"ask\":\"Hm?\",\"answer\":\"Size.\"}]}";
    const Reply reply = explain(sent);
    QCOMPARE(reply.status, 200);
    // The question is cut at its line break, leaving "Which is the largest?", and one turn gives
    // the singular "turn". The "%1" has to survive: if the sentence were filled in by chained
    // arg() calls, a later one would replace it.
    QCOMPARE(QJsonDocument::fromJson(reply.body).object().value(u"answer"_s).toString(),
             u"You asked “Not \"Mars\" %1 — why?” about “Which is the largest?” (1 earlier turn)."_s);
    QCOMPARE(m_server->lastRequestBody(u"/explain"_s), sent);
    QCOMPARE(m_server->lastRequestHeader(u"/explain"_s, "Content-Type"), "application/json");

    // The route takes POST only.
    QCOMPARE(get(at(u"/explain"_s)).status, 404);
    // The GET is now the last request to this path. It had no body, so the one recorded from the
    // POST is gone.
    QCOMPARE(m_server->lastRequestBody(u"/explain"_s), QByteArray());
}

void RepositoryServerTest::sampleReadsAndItsPicturesAreServed()
{
    // A second server beside m_server, since the sample folder must be served under the owner that
    // the app is configured with.
    RepositoryServer sample(AppConfig::owner(), QStringLiteral(QUILLET_SAMPLE_FOLDER));
    sample.setMediaFolder(QStringLiteral(QUILLET_SAMPLE_FOLDER "/media"));
    sample.setSubstituteOrigin(true);
    QVERIFY(sample.listen());

    const Reply reply = get(sample.decksUrl());
    QCOMPARE(reply.status, 200);
    // A placeholder left over would make the picture addresses unusable, so this is checked before
    // the document is read.
    QVERIFY(!reply.body.contains("{{origin}}"));
    const Result<DeckFile> document = DeckDocument::read(reply.body);
    QVERIFY2(document, document ? "" : qPrintable(document.error().description()));

    // These bounds, like those on the cards and explanations below, describe the sample's content.
    // Editing the sample can break them without any change to the server.
    QVERIFY(document->decks.size() >= 3 && document->decks.size() <= 4);
    QStringList pictures;
    int explained = 0;
    for (const Deck &deck : document->decks) {
        QVERIFY2(deck.cards.size() >= 6 && deck.cards.size() <= 15, qPrintable(deck.id));
        for (const Card &card : deck.cards) {
            // Either side of a card may lack a picture, so both are optional and the missing ones
            // are passed over.
            for (const auto &picture : {card.image, card.backImage}) {
                if (picture)
                    pictures << picture->toString();
            }
            // A card counts when it has a why and at least one whyNot entry. A whyNot that is
            // present but empty does not count.
            if (card.why && card.whyNot && !card.whyNot->isEmpty())
                ++explained;
        }
    }
    QVERIFY(explained >= 3);
    // Without this the loop below would pass with no picture checked, and constFirst() further
    // down would have nothing to return.
    QVERIFY(!pictures.isEmpty());
    const QString mediaBase = sample.baseUrl().toString() + u"/media/"_s;
    for (const QString &picture : std::as_const(pictures)) {
        // Shows that the substituted origin is this server's, so the requests below stay local.
        QVERIFY2(picture.startsWith(mediaBase), qPrintable(picture));
        const Reply image = get(QUrl(picture));
        QCOMPARE(image.status, 200);
        QCOMPARE(image.contentType, "image/svg+xml");
    }

    // Standing in for the conversion proxy: its own SVG as PNG, nothing from elsewhere.
    const auto converted = [&](const QString &address) {
        // The address is encoded because it travels as the value of one query item: an ampersand
        // in it would otherwise end the item early.
        return get(QUrl(sample.baseUrl().toString() + u"/convert?url="_s +
                        QString::fromLatin1(QUrl::toPercentEncoding(address)) + u"&output=png&w=200"_s));
    };
    const Reply png = converted(pictures.constFirst());
    QCOMPARE(png.status, 200);
    QCOMPARE(png.contentType, "image/png");
    // The width follows the w=200 of the query. Data that cannot be read as PNG gives a null image
    // of width 0, so this also checks that the bytes are a real PNG.
    QCOMPARE(QImage::fromData(png.body, "PNG").width(), 200);
    // The path looks like one of the server's own, but the host differs, and that alone has to be
    // enough for a 404.
    QCOMPARE(converted(u"http://example.org/media/triangle.svg"_s).status, 404);
    // The right origin and the media prefix, but the path climbs out of the media folder to the
    // deck file.
    QCOMPARE(converted(mediaBase + u"../decks.json"_s).status, 404);
}

void RepositoryServerTest::executablePrintsItsAddressAndEndsOnSigterm()
{
    QProcess server;
    // Port 0 lets the system pick a free one, so the printed line is how the test learns the
    // address.
    server.start(QStringLiteral(QUILLET_DEVSERVER), {u"--port"_s, u"0"_s, u"--sample"_s});
    QVERIFY(server.waitForStarted());
    // Output can arrive in pieces, so reading waits until a whole line is there.
    while (!server.canReadLine())
        QVERIFY(server.waitForReadyRead(10'000));
    const QString line = QString::fromUtf8(server.readLine());
    const QRegularExpressionMatch match =
        QRegularExpression(u"^listening on (http://127\\.0\\.0\\.1:[1-9][0-9]*)\n$"_s).match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));

    const QUrl decks(match.captured(1) + u'/' + AppConfig::owner() + u"/quillet/main/decks.json"_s);
    const Reply reply = get(decks);
    QCOMPARE(reply.status, 200);
    QVERIFY(DeckDocument::read(reply.body));
    // The pictures carry the printed address, so the executable substitutes the origin when it is
    // given --sample.
    QVERIFY(reply.body.contains((match.captured(1) + u"/media/"_s).toUtf8()));

    // On Unix terminate() sends SIGTERM. A process that the signal itself kills is reported as
    // CrashExit, so NormalExit with code 0 requires the program to catch it and leave through its
    // normal end.
    server.terminate();
    QVERIFY(server.waitForFinished(10'000));
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 0);
}

// Git hashes a short header with the length in front of the content, so even an empty file has a
// name that a plain SHA-1 of the bytes would not give. The contents reply must carry that same
// kind of name, since a client sends it back with its next change.
void RepositoryServerTest::contentsInLinesWithGitsSha()
{
    // Git's own name of the empty file.
    QCOMPARE(DeckStore::blobSha(""), u"e69de29bb2d1d6434b8b29ae775ad8c2e48c5391"_s);
    const QByteArray document(100, 'x');
    QVERIFY(writeFile(m_dir->filePath(u"decks.json"_s), document));
    // The token set here is the one the server then expects after "Bearer".
    m_server->setAccessToken(u"t"_s);
    QNetworkRequest request(m_server->contentsUrl());
    request.setRawHeader("Authorization", "Bearer t");
    const Reply reply = finish(m_network.get(request));
    QCOMPARE(reply.status, 200);
    const QJsonObject contents = QJsonDocument::fromJson(reply.body).object();
    QCOMPARE(contents.value(u"sha"_s).toString(), DeckStore::blobSha(document));
    const QStringList lines = contents.value(u"content"_s).toString().split(u'\n');
    QCOMPARE(lines.size(), 4); // 136 characters: 60, 60, 16 and the end of the last line
    QCOMPARE(lines.first().size(), 60);
    // The line breaks are taken out again before decoding, so this compares the content and not
    // its wrapping.
    QCOMPARE(QByteArray::fromBase64(lines.join(QString()).toLatin1()), document);
}

void RepositoryServerTest::contentsPut_data()
{
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QString>("sha"); // "current": the file's; empty: left out
    QTest::addColumn<int>("status");

    QTest::newRow("committed") << "Bearer t"_ba << u"current"_s << 200;
    QTest::newRow("no token") << QByteArray() << u"current"_s << 401;
    QTest::newRow("wrong token") << "Bearer u"_ba << u"current"_s << 401;
    // A well-formed name, but of other content, as if the file had changed since the client last
    // read it. That is a conflict, 409, while a missing name is an incomplete request, 422.
    QTest::newRow("stale sha") << "Bearer t"_ba << DeckStore::blobSha("old") << 409;
    QTest::newRow("no sha") << "Bearer t"_ba << QString() << 422;
}

void RepositoryServerTest::contentsPut()
{
    QFETCH(QByteArray, authorization);
    QFETCH(QString, sha);
    QFETCH(int, status);
    const QByteArray before = "{\"decks\": []}";
    QVERIFY(writeFile(m_dir->filePath(u"decks.json"_s), before));
    m_server->setAccessToken(u"t"_s);
    const QByteArray after = "{\"decks\": [{\"id\": \"a\", \"name\": \"A\", \"cards\": []}]}";
    // The contents API takes the new file as Base64 inside the JSON, next to the commit message
    // and the branch.
    QJsonObject body{{u"message"_s, u"feat: m"_s},
                     {u"content"_s, QString::fromLatin1(after.toBase64())},
                     {u"branch"_s, u"main"_s}};
    // "current" is replaced by the name of the content on disk, and an empty value leaves the
    // member out, so the server sees it as missing and not as an empty string.
    if (!sha.isEmpty())
        body.insert(u"sha"_s, sha == u"current"_s ? DeckStore::blobSha(before) : sha);

    const Reply reply = put(QJsonDocument(body).toJson(QJsonDocument::Compact), authorization);
    QCOMPARE(reply.status, status);
    // A refused change must leave the served document as it was, and by the next check it must not
    // leave a commit either.
    QCOMPARE(m_server->document(), status == 200 ? after : before);
    QCOMPARE(m_server->commits().size(), status == 200 ? 1 : 0);
    // The raw file follows the commit; the folder is never written.
    QCOMPARE(get(m_server->decksUrl()).body, status == 200 ? after : before);
    QFile file(m_dir->filePath(u"decks.json"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Holds for the committed row too: the new document lives in the server's memory, and the file
    // keeps the old bytes.
    QCOMPARE(file.readAll(), before);
    if (status == 200) {
        QCOMPARE(m_server->commits().first().message, u"feat: m"_s);
        QCOMPARE(m_server->commits().first().branch, u"main"_s);
        // The reply names the new content, which is what a client needs as sha for a following
        // change without reading the file again.
        QCOMPARE(QJsonDocument::fromJson(reply.body)[u"content"_s][u"sha"_s].toString(),
                 DeckStore::blobSha(after));
    }
}

// A QCoreApplication is enough: the network classes need its event loop, and QImage works without
// a GUI application.
QTEST_GUILESS_MAIN(RepositoryServerTest)
#include "tst_repositoryserver.moc"
