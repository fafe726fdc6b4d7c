#include "Http.h"
#include "RepositoryServer.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Failure = RepositoryServer::Failure;

Q_DECLARE_METATYPE(Failure)

namespace {

QCoro::Task<> sendInto(Http &http, HttpRequest request, std::optional<Result<HttpReply>> &outcome,
                       std::stop_token stop = {})
{
    outcome = co_await http.send(std::move(request), stop);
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
    void outcome_data();
    void outcome();
    void refusedConnectionIsATransportError();
    void stopEndsTheRequestFromTheEventLoop();

private:
    Result<HttpReply> send(const QUrl &url, std::chrono::milliseconds timeout)
    {
        HttpRequest request;
        request.url = url;
        request.timeout = timeout;
        request.cachePolicy = CachePolicy::ReloadIgnoringCache;
        std::optional<Result<HttpReply>> outcome;
        QCoro::waitFor(sendInto(m_http, request, outcome));
        return std::move(*outcome);
    }

    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    QNetworkAccessManager m_network;
    Http m_http{m_network};
};

void HttpTest::initTestCase()
{
    QFile file(m_folder.filePath(u"decks.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"decks\":[]}");
    file.close();
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.path());
    QVERIFY(m_server->listen().ok());
}

void HttpTest::outcome_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("status");      // 0: a transport error is expected
    QTest::addColumn<QString>("content"); // part of the body, or the error description

    QTest::newRow("ok") << Failure::None << 200 << u"{\"decks\":[]}"_s;
    QTest::newRow("not found page") << Failure::NotFound << 404 << u"404: Not Found"_s;
    QTest::newRow("time-out") << Failure::Slow << 0 << u"The request timed out."_s;
    QTest::newRow("closed connection") << Failure::CloseConnection << 0 << u"Connection closed"_s;
    // After the headers: a status has arrived, but not the whole reply.
    QTest::newRow("cut off mid-body") << Failure::Truncated << 0 << u"Connection closed"_s;
    QTest::newRow("stalled after the headers") << Failure::Stalled << 0 << u"The request timed out."_s;
}

void HttpTest::outcome()
{
    QFETCH(Failure, failure);
    QFETCH(int, status);
    QFETCH(QString, content);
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
    sendInto(m_http, request, outcome, stop.get_token());
    QTRY_COMPARE(m_server->requestCount(m_server->decksPath()), before + 1);

    stop.request_stop();
    QVERIFY(!outcome); // not resumed inside the stop request
    QTRY_VERIFY(outcome);
    QVERIFY(!*outcome);
    QCOMPARE(outcome->error().description(), u"The request was cancelled."_s);
}

QTEST_GUILESS_MAIN(HttpTest)
#include "tst_http.moc"
