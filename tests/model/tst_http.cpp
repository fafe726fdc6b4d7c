/*
 * Runs the HTTP client against servers that the tests control and checks what comes back: a status
 * and body, or an error with an exact description. A typical test sets a failure or redirect on
 * m_server, sends through a send() overload that blocks until the coroutine has stored its
 * outcome, and compares. The client and the two member servers live for the whole run, so
 * cleanup() resets m_server's settings and request counts are compared as differences. The stop
 * test starts sendInto() directly, because it must act while the request is still under way.
 */
#include "Http.h"
#include "RepositoryServer.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Failure = RepositoryServer::Failure;

Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(std::chrono::milliseconds)

namespace {

// The result is stored through a reference, so the caller's optional must outlive the coroutine;
// it stays empty until the request has ended. The request is taken by value and so lives in the
// coroutine's frame across suspensions.
QCoro::Task<> sendInto(Http &http, HttpRequest request, std::optional<Result<HttpReply>> &outcome,
                       std::stop_token stop = {})
{
    outcome = co_await http.send(std::move(request), stop);
}

// These 12 bytes fix the "11 bytes" in the size-limit row's expected text; a change of length must
// be carried over there.
const QByteArray document = "{\"decks\":[]}";
const QByteArray token = "Bearer a-token";

HttpRequest withToken(const QUrl &url)
{
    HttpRequest request;
    request.url = url;
    request.headers = {{"Authorization", token}};
    return request;
}

} // namespace

// The shared client's outcome: any whole HTTP reply is a reply, whatever its status; anything
// that keeps the whole reply from arriving is a transport error with a description the screens
// show as it is.
class HttpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void outcome_data();
    void outcome();
    void limitsEndTheTransfer_data();
    void limitsEndTheTransfer();
    void largeBodyArrivesWhole();
    void refusedConnectionIsATransportError();
    void stopEndsTheRequestFromTheEventLoop();
    void sameOriginRedirectKeepsTheHeaders();
    void crossOriginRedirectDropsTheHeaders_data();
    void crossOriginRedirectDropsTheHeaders();
    void redirectFailures_data();
    void redirectFailures();

private:
    Result<HttpReply> send(HttpRequest request)
    {
        // The tests share one client and mostly one URL, so each request asks to go past any cache
        // and meet the server as it is set at that moment.
        request.cachePolicy = CachePolicy::ReloadIgnoringCache;
        std::optional<Result<HttpReply>> outcome;
        // waitFor() runs an event loop until the task is done, so outcome holds a value when the
        // next line dereferences it.
        QCoro::waitFor(sendInto(m_http, std::move(request), outcome));
        return std::move(*outcome);
    }
    Result<HttpReply> send(const QUrl &url, std::chrono::milliseconds timeout)
    {
        HttpRequest request;
        request.url = url;
        request.timeout = timeout;
        return send(std::move(request));
    }

    // Members are destroyed in reverse order: the client goes before its network manager, and both
    // servers go before the folder they serve is deleted.
    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<RepositoryServer> m_other; // another origin, serving the same files
    QNetworkAccessManager m_network;
    Http m_http{m_network};
};

void HttpTest::initTestCase()
{
    QFile file(m_folder.filePath(u"decks.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(document);
    file.close();
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.path());
    QVERIFY(m_server->listen().ok());
    m_other = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.path());
    QVERIFY(m_other->listen().ok());
}

// QTest calls this after each data row too, even a failed one, so a failure or redirect set on the
// shared server does not reach the next row.
void HttpTest::cleanup()
{
    m_server->setFailure(Failure::None);
    m_server->setRedirect({});
}

void HttpTest::outcome_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("status");      // 0: a transport error is expected
    QTest::addColumn<QString>("content"); // part of the body, or the error description

    QTest::newRow("ok") << Failure::None << 200 << QString::fromUtf8(document);
    QTest::newRow("not found page") << Failure::NotFound << 404 << u"404: Not Found"_s;
    QTest::newRow("time-out") << Failure::Slow << 0 << u"The request timed out."_s;
    QTest::newRow("closed connection") << Failure::CloseConnection << 0 << u"Connection closed"_s;
    // After the headers: a status has arrived, but not the whole reply.
    QTest::newRow("cut off mid-body") << Failure::Truncated << 0 << u"Connection closed"_s;
    QTest::newRow("stalled after the headers") << Failure::Stalled << 0 << u"The request timed out."_s;
    QTest::newRow("damaged gzip") << Failure::DamagedGzip << 0
                                  << u"The server's compressed reply is damaged."_s;
}

void HttpTest::outcome()
{
    QFETCH(Failure, failure);
    QFETCH(int, status);
    QFETCH(QString, content);
    // The 2 s handed to the server is far above the 300 ms time-out given to send(), so the
    // time-out rows end on the client's side.
    m_server->setFailure(failure, 2s);
    const Result<HttpReply> outcome = send(m_server->decksUrl(), 300ms);
    if (status == 0) {
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().description(), content);
    } else {
        QVERIFY2(outcome.ok(), outcome ? "" : qPrintable(outcome.error().description()));
        QCOMPARE(outcome->status, status);
        QVERIFY(QString::fromUtf8(outcome->body).contains(content));
    }
}

void HttpTest::limitsEndTheTransfer_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<qint64>("maximumSize");
    QTest::addColumn<std::chrono::milliseconds>("deadline");
    QTest::addColumn<QString>("description");

    // The document has 12 bytes, so a limit of 12 - 1 = 11 is exceeded by a single byte.
    QTest::newRow("larger than the limit") << Failure::None << qint64(document.size() - 1) << 500ms
                                           << u"The server's reply is larger than 11 bytes."_s;
    // The long deadline leaves the size limit to end this transfer: 1,000,000 bytes, worded as 1.0
    // MB.
    QTest::newRow("endless chunked body") << Failure::Endless << qint64(1'000'000) << 20'000ms
                                          << u"The server's reply is larger than 1.0 MB."_s;
    // A byte every 100 ms: never silent for the idle time-out, but past the deadline.
    QTest::newRow("trickle") << Failure::Trickle << qint64(1'000'000) << 500ms
                             << u"The server took longer than 0.5 seconds to send its reply."_s;
}

void HttpTest::limitsEndTheTransfer()
{
    QFETCH(Failure, failure);
    QFETCH(qint64, maximumSize);
    QFETCH(std::chrono::milliseconds, deadline);
    QFETCH(QString, description);
    m_server->setFailure(failure, 100ms);
    HttpRequest request;
    request.url = m_server->decksUrl();
    request.timeout = 2s;
    request.deadline = deadline;
    request.maximumSize = maximumSize;

    const Result<HttpReply> outcome = send(std::move(request));
    QVERIFY(!outcome);
    QCOMPARE(outcome.error().description(), description);
}

// Several times what Qt holds of a reply at once, so it is read in many steps.
void HttpTest::largeBodyArrivesWhole()
{
    QByteArray large;
    // The product is unsigned and wraps at 2^32, so each entry has at most 7 base-36 digits and a
    // comma, and the loop ends between 5,000,000 and 5,000,007 bytes. Varied text makes a lost,
    // doubled or swapped piece show in the comparison.
    for (int i = 0; large.size() < 5'000'000; ++i)
        large += QByteArray::number(i * 2654435761u, 36) + ',';
    QTemporaryDir folder;
    QFile file(folder.filePath(u"decks.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(large), large.size());
    file.close();
    RepositoryServer server(u"owner"_s, folder.path());
    QVERIFY(server.listen().ok());

    const Result<HttpReply> outcome = send(server.decksUrl(), 10s);
    QVERIFY2(outcome.ok(), outcome ? "" : qPrintable(outcome.error().description()));
    QCOMPARE(outcome->body.size(), large.size());
    QVERIFY(outcome->body == large);
}

void HttpTest::refusedConnectionIsATransportError()
{
    const Result<HttpReply> outcome = send(RepositoryServer::closedOrigin(), 5s);
    QVERIFY(!outcome);
    QCOMPARE(outcome.error().description(), u"Connection refused"_s);
}

void HttpTest::stopEndsTheRequestFromTheEventLoop()
{
    m_server->setFailure(Failure::Slow, 30s);
    HttpRequest request;
    request.url = m_server->decksUrl();
    std::stop_source stop;
    std::optional<Result<HttpReply>> outcome;
    const int before = m_server->requestCount(m_server->decksPath());
    // A QCoro task starts at once and runs on after its handle is dropped, so the test keeps
    // control while the request is open.
    sendInto(m_http, request, outcome, stop.get_token());
    // Waits until the server has counted the request, so the stop meets one in flight and not one
    // still to be sent.
    QTRY_COMPARE(m_server->requestCount(m_server->decksPath()), before + 1);

    stop.request_stop();
    QVERIFY(!outcome); // not resumed inside the stop request
    // Spins the event loop, where the coroutine resumes and fills in outcome.
    QTRY_VERIFY(outcome);
    QVERIFY(!*outcome);
    QCOMPARE(outcome->error().description(), u"The request was cancelled."_s);
}

// /moved/… answers with a relative address on the same server.
void HttpTest::sameOriginRedirectKeepsTheHeaders()
{
    const QString path = m_server->decksPath();
    const Result<HttpReply> outcome = send(withToken(m_server->baseUrl().resolved(QUrl(u"/moved"_s + path))));
    QVERIFY2(outcome, outcome ? "" : qPrintable(outcome.error().description()));
    QCOMPARE(outcome->status, 200);
    QCOMPARE(outcome->body, document);
    // Looked up under the final path, so this is the header of the redirected request and not of
    // the first one to /moved.
    QCOMPARE(m_server->lastRequestHeader(path, "Authorization"), token);
}

void HttpTest::crossOriginRedirectDropsTheHeaders_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("GET") << QByteArray("GET") << QByteArray();
    // Followed as a GET without the body: the server gives the file to a GET only.
    QTest::newRow("POST") << QByteArray("POST") << QByteArray("{}");
}

void HttpTest::crossOriginRedirectDropsTheHeaders()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    m_server->setRedirect(m_other->baseUrl());
    HttpRequest request = withToken(m_server->decksUrl());
    request.method = method;
    request.body = body;

    const Result<HttpReply> outcome = send(std::move(request));
    QVERIFY2(outcome, outcome ? "" : qPrintable(outcome.error().description()));
    QCOMPARE(outcome->status, 200);
    QCOMPARE(outcome->body, document);
    const QString path = m_server->decksPath();
    // The first server must have received the token, or its absence on the other one would prove
    // nothing.
    QCOMPARE(m_server->lastRequestHeader(path, "Authorization"), token);
    QCOMPARE(m_other->lastRequestHeader(path, "Authorization"), QByteArray());
}

void HttpTest::redirectFailures_data()
{
    QTest::addColumn<QUrl>("redirect");
    QTest::addColumn<int>("requests"); // reaching the first server
    QTest::addColumn<QString>("description");

    // m_server exists by now, since initTestCase() runs before the data functions. Redirecting it
    // to itself makes a loop: the first request and maximumRedirects followed ones arrive before
    // the client gives up.
    QTest::newRow("too many") << m_server->baseUrl() << 1 + Http::maximumRedirects
                              << u"The server redirected the request too many times."_s;
    // The target is refused without another request, so the count rises by the first one only.
    QTest::newRow("to a local file") << QUrl(u"file:"_s) << 1
                                     << u"The server redirected the request to an address that is not on "
                                        u"the web."_s;
}

void HttpTest::redirectFailures()
{
    QFETCH(QUrl, redirect);
    QFETCH(int, requests);
    QFETCH(QString, description);
    m_server->setRedirect(redirect);
    const int before = m_server->requestCount(m_server->decksPath());

    const Result<HttpReply> outcome = send(withToken(m_server->decksUrl()));
    QVERIFY(!outcome);
    QCOMPARE(outcome.error().description(), description);
    QCOMPARE(m_server->requestCount(m_server->decksPath()), before + requests);
}

QTEST_GUILESS_MAIN(HttpTest)
#include "tst_http.moc"
