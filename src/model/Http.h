#pragma once

#include "Error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>
#include <chrono>
#include <stop_token>
#include <utility>

class QNetworkAccessManager;

enum class CachePolicy
{
    Default,             // the client's own cache rules, if it has a cache
    ReloadIgnoringCache, // always from the network
    PreferCache,         // any cached response, whatever its age
};

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    // Sent to the first address and to redirects within its origin only: they may hold credentials.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray userAgent; // sent to every address; empty: Qt's own
    QByteArray body;
    std::chrono::milliseconds timeout = std::chrono::seconds(60); // of silence
    // The whole request, redirects included: a server that trickles is cut off too.
    std::chrono::milliseconds deadline = std::chrono::minutes(5);
    // Of the body as received (inflated); the deck document's own limit at the repository service.
    qint64 maximumSize = 100'000'000;
    CachePolicy cachePolicy = CachePolicy::Default;
};

struct HttpReply
{
    int status = 0;       // 0 for a reply that is not HTTP
    QString reasonPhrase; // as the server sent it after the status; may be empty
    QByteArray body;
};

// One request, awaited without blocking the UI thread. A whole HTTP reply is a reply, whatever its
// status; anything that ends a transfer before its reply is complete, even after the status arrived,
// is an Error with the description the screens show. Redirects are followed here rather than by Qt,
// which would send the caller's headers to any origin.
class Http
{
public:
    static constexpr int maximumRedirects = 10; // one more is an Error

    explicit Http(QNetworkAccessManager &network) : m_network(network) {}
    // Ends every request still running, so the runs awaiting them finish rather than wait for a
    // reply that never comes once the network manager is gone.
    ~Http();
    Http(const Http &) = delete;
    Http &operator=(const Http &) = delete;

    // A stop request aborts the transfer and ends the request with an Error.
    QCoro::Task<Result<HttpReply>> send(HttpRequest request, std::stop_token stop = {});

private:
    QNetworkAccessManager &m_network;
};
