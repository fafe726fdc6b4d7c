/*
 * Answers HTTP on the loopback address in place of a raw file host, a contents API, a media host,
 * an SVG converter and a tutor relay, with failures that can be switched on. Endpoint passes each
 * request to handle, which counts it, refuses oversized ones and applies the chosen failure.
 * answer then picks a reply by path and method and returns it as an Answer, which is sent whole,
 * cut short or late. A commit is kept in memory and takes the place of decks.json in later
 * replies; the file itself is only read.
 */
#include "RepositoryServer.h"

#include "AppConfig.h"

#include <QAbstractHttpServer>
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

using Status = QHttpServerResponder::StatusCode;

const QByteArray contentType = "Content-Type";
const QByteArray htmlType = "text/html; charset=utf-8";
const QByteArray jsonType = "application/json";

// What the real raw host's error pages and a captive portal look like to a client: HTML, not JSON.
const QByteArray notFoundPage = "<!DOCTYPE html>\n<html><head><title>404: Not Found</title></head>"
                                "<body><h1>404: Not Found</h1></body></html>\n";
const QByteArray notJsonPage = "<!DOCTYPE html>\n<html><head><title>Sign in</title></head>"
                               "<body><h1>Sign in to this network to continue</h1></body></html>\n";
const QByteArray badRequestPage = "<!DOCTYPE html>\n<html><head><title>400: Bad Request</title></head>"
                                  "<body><h1>400: Bad Request</h1></body></html>\n";
// What a proxy in front of the relay sends when the relay is down.
const QByteArray badGatewayPage = "<!DOCTYPE html>\n<html><head><title>502: Bad Gateway</title></head>"
                                  "<body><h1>502: Bad Gateway</h1></body></html>\n";
const QByteArray badTutorRequest = "{\"error\":\"The request is not a JSON object with a string ask.\"}";

// The gzip magic and header, then bytes that are no deflate stream.
const QByteArray damagedGzip = QByteArray::fromHex("1f8b0800000000000003") + QByteArray(64, '\xff');

// The closing slash belongs to the prefix, so cutting the prefix off /media/a.png leaves the bare
// name a.png.
const QString mediaPrefix = u"/media/"_s;
const QString movedPrefix = u"/moved/"_s;
const QString explainPath = u"/explain"_s;
const QString convertPath = u"/convert"_s;
const QByteArray originPlaceholder = "{{origin}}";

// Far above anything the app sends (a deck file, a tutor question); a bigger request is refused, and
// only requests to the paths served are kept, so what the server holds stays bounded. Qt 6.4 has no
// limit on what it reads of a request, so the refusal comes once the request is read.
constexpr qsizetype maxBodySize = 1 << 20;
// Compared with the summed lengths of names and values, without separators or line ends.
constexpr qsizetype maxHeadersSize = 64 << 10;
// The real service's limit on a file, in base64, with room for the other members.
constexpr qsizetype maxCommitSize = 140'000'000;

// The base64 of `bytes` in lines of 60, each ended by `lineEnd`, as the contents API sends a file.
QByteArray base64Lines(const QByteArray &bytes, const QByteArray &lineEnd)
{
    const QByteArray base64 = bytes.toBase64();
    QByteArray lines;
    // 100 bytes make 136 base64 characters, sent as lines of 60, 60 and 16; 136 / 60 + 1 reserves
    // room for the three line ends. Empty input gives no line at all.
    lines.reserve(base64.size() + (base64.size() / 60 + 1) * lineEnd.size());
    for (qsizetype at = 0; at < base64.size(); at += 60)
        lines += base64.mid(at, 60) + lineEnd;
    return lines;
}

QByteArray jsonMessage(const char *message)
{
    // dump does the escaping, so quotes and line breaks in a message arrive as valid JSON.
    return QByteArray::fromStdString(nlohmann::json::object({{"message", message}}).dump());
}

qsizetype headersSize(const QList<QPair<QByteArray, QByteArray>> &headers)
{
    qsizetype size = 0;
    for (const auto &[name, value] : headers)
        size += name.size() + value.size();
    return size;
}

QByteArray mediaType(const QString &name)
{
    static const QHash<QString, QByteArray> types{
        {u"png"_s, "image/png"},
        {u"jpg"_s, "image/jpeg"},
        {u"jpeg"_s, "image/jpeg"},
        {u"gif"_s, "image/gif"},
        {u"webp"_s, "image/webp"},
        {u"svg"_s, "image/svg+xml"},
        {u"mp4"_s, "video/mp4"},
        {u"webm"_s, "video/webm"},
        {u"mov"_s, "video/quicktime"},
        {u"json"_s, "application/json"},
        {u"html"_s, "text/html; charset=utf-8"},
        {u"txt"_s, "text/plain; charset=utf-8"},
    };
    // Goes by the last suffix in lower case: Photo.JPG is image/jpeg, while a name with an
    // unlisted suffix or none is sent as plain bytes.
    return types.value(QFileInfo(name).suffix().toLower(), "application/octet-stream");
}

// Only the cache headers the image tests ask for; anything else could smuggle text into a header.
bool isCacheDirective(const QString &value)
{
    // Takes one directive by itself: max-age=60 passes, but a ten-digit age or "no-store,
    // max-age=60" doesn't.
    static const QRegularExpression directive(u"^(no-store|max-age=[0-9]{1,9})$"_s);
    return directive.match(value).hasMatch();
}

// A bare file name: no way out of the media folder.
bool isPlainName(const QString &name)
{
    // Callers pass decoded names, so an escaped slash (%2F) is a real one by now and is refused.
    // The test for two dots also turns down a name such as a..b.png.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u".."_s) &&
           !name.contains(QChar(0));
}

// Decides which requests are remembered, not how they are routed; handle tests the contents and
// blob paths beside it.
bool isServedPath(const QString &path, const QString &decksPath)
{
    return path == decksPath || path == explainPath || path == convertPath || path.startsWith(mediaPrefix) ||
           path.startsWith(movedPrefix);
}

// Shared by handle, which adds the tutor's delay, and answer, which routes the request, so both
// agree on what counts as a tutor question.
bool isTutorRequest(const QUrl &url, QHttpServerRequest::Method method)
{
    return method == QHttpServerRequest::Method::Post && url.path(QUrl::FullyDecoded) == explainPath;
}

// The member `name` of `object` if it is a string; `object` may be any JSON value.
std::optional<QString> stringMember(const nlohmann::json &object, const char *name)
{
    // find gives end() for anything but an object, including the discarded value a failed parse
    // leaves, so callers can skip a separate check of the parse.
    const auto member = object.find(name);
    if (member == object.end() || !member->is_string())
        return std::nullopt;
    return QString::fromStdString(member->get<std::string>());
}

} // namespace

// What a request is answered with, before a failure changes how it is sent.
struct RepositoryServer::Answer
{
    Status status = Status::Ok;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    static Answer notFound() { return {Status::NotFound, {{contentType, htmlType}}, notFoundPage}; }
    static Answer found(const QByteArray &location) { return {Status::Found, {{"Location", location}}, {}}; }
    static Answer json(QByteArray body, Status status = Status::Ok)
    {
        return {status, {{contentType, jsonType}}, std::move(body)};
    }

    // The status line, the headers with the whole body's Content-Length, and the first `length` bytes
    // of the body: all of them unless a failure cuts the body short.
    void send(QHttpServerResponder &responder, qsizetype length = -1) const
    {
        // The responder writes straight to the socket, so status line, headers and body must go
        // out in this order.
        responder.writeStatusLine(status);
        for (const auto &[name, value] : headers)
            responder.writeHeader(name, value);
        // With a body of 100 bytes and length 50 this still says 100, which is how the client can
        // tell that half is missing.
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeBody(length < 0 ? body : body.left(length));
    }
};

// QAbstractHttpServer rather than QHttpServer: its handler sees the socket, so a reply can be
// held back (Slow), cut short (Truncated, Stalled) or dropped (CloseConnection).
class RepositoryServer::Endpoint : public QAbstractHttpServer
{
public:
    explicit Endpoint(RepositoryServer &server) : m_server(server) {}

protected:
    // Returning true claims the request, so the base class doesn't go on to missingHandler, which
    // is overridden because it is pure virtual.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        m_server.handle(request, makeResponder(request, socket));
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        QHttpServerResponder responder = makeResponder(request, socket);
        Answer::notFound().send(responder);
    }

private:
    // The server owns this object through m_endpoint, so the reference stays valid for as long as
    // the endpoint exists.
    RepositoryServer &m_server;
};

RepositoryServer::RepositoryServer(QString owner, QString folder, QObject *parent)
    : QObject(parent), m_owner(std::move(owner)), m_folder(std::move(folder)),
      m_endpoint(std::make_unique<Endpoint>(*this))
{}

// Defined here, where Endpoint is complete, because the unique_ptr to it needs the full type to
// delete it.
RepositoryServer::~RepositoryServer() = default;

Result<quint16> RepositoryServer::listen(quint16 port)
{
    // The endpoint is the parent and deletes the socket server later. On failure it is deleted at
    // once, after its error text has been copied out, so nothing is left behind for a second
    // attempt.
    auto *tcpServer = new QTcpServer(m_endpoint.get());
    if (!tcpServer->listen(QHostAddress::LocalHost, port)) {
        const QString reason = tcpServer->errorString();
        delete tcpServer;
        return Error::transport(u"Couldn't listen on 127.0.0.1:%1: %2"_s.arg(port).arg(reason));
    }
    m_endpoint->bind(tcpServer);
    // Asked of the socket because port 0 lets the system choose; the URLs built from baseUrl need
    // the real number.
    m_port = tcpServer->serverPort();
    return m_port;
}

QUrl RepositoryServer::baseUrl() const
{
    return QUrl(u"http://127.0.0.1:%1"_s.arg(m_port));
}

// Gives an address that refuses connections: the probe gets a free port from the system and
// releases it on return. This holds until another program takes the port. An empty URL means that
// no port could be had.
QUrl RepositoryServer::closedOrigin()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return {};
    return QUrl(u"http://127.0.0.1:%1"_s.arg(probe.serverPort()));
}

QString RepositoryServer::decksPath() const
{
    return u'/' + m_owner + u'/' + AppConfig::repository + u"/main/decks.json"_s;
}

QUrl RepositoryServer::decksUrl() const
{
    QUrl url = baseUrl();
    url.setPath(decksPath());
    return url;
}

// The delay has two uses: Slow waits this long before the reply, and Trickle waits this long
// before each byte of the body.
void RepositoryServer::setFailure(Failure failure, std::chrono::milliseconds delay)
{
    m_failure = failure;
    m_delay = delay;
}

void RepositoryServer::setTutorReply(TutorReply reply, std::chrono::milliseconds delay)
{
    m_tutorReply = reply;
    m_tutorDelay = delay;
}

// The path must be written as url.path() gives it, since that is the key used in handle. The
// result is empty for a path not remembered as well as for an absent header.
QByteArray RepositoryServer::lastRequestHeader(const QString &path, const QByteArray &name) const
{
    for (const auto &[key, value] : m_lastHeaders.value(path)) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void RepositoryServer::handle(const QHttpServerRequest &request, QHttpServerResponder responder)
{
    // These are copied out because a delayed reply is made after handle has returned, when the
    // request may no longer exist.
    const QUrl url = request.url();
    const QHttpServerRequest::Method method = request.method();
    const QByteArray body = request.body();
    const QList<QPair<QByteArray, QByteArray>> headers = request.headers();
    // Counted before any check, so requests that are refused or made to fail are included.
    ++m_requestCounts[url.path()];
    // A commit carries the whole document in base64.
    const qsizetype bodyLimit = url.path(QUrl::FullyDecoded) == contentsPath() ? maxCommitSize : maxBodySize;
    if (headersSize(headers) > maxHeadersSize || body.size() > bodyLimit) {
        // When both limits are exceeded, the body decides the status.
        const Status status =
            body.size() > bodyLimit ? Status::PayloadTooLarge : Status::RequestHeaderFieldsTooLarge;
        Answer{status, {{"Connection", "close"}}, {}}.send(responder);
        // disconnectFromHost sends what is still buffered before it closes, so the refusal gets
        // out first.
        responder.socket()->disconnectFromHost();
        return;
    }
    if (isServedPath(url.path(QUrl::FullyDecoded), decksPath()) ||
        url.path(QUrl::FullyDecoded) == contentsPath() ||
        url.path(QUrl::FullyDecoded).startsWith(blobsPrefix())) {
        // Remembered before the failure is applied, so a test can inspect a request that was
        // answered with an error.
        m_lastHeaders[url.path()] = request.headers();
        m_lastBodies[url.path()] = body;
    }

    std::chrono::milliseconds delay{0};
    // None and Slow go on below the switch; the other cases reply or disconnect and return. Those
    // that call answer carry the request out in full: a valid commit is stored even though the
    // client sees a failure.
    switch (m_failure) {
    case Failure::None:
        break;
    case Failure::Slow:
        delay = m_delay;
        break;
    case Failure::NotFound:
        Answer::notFound().send(responder);
        return;
    // Sent with status 200, so a client has to look at the type or the body to notice.
    case Failure::NotJson:
        Answer{Status::Ok, {{contentType, htmlType}}, notJsonPage}.send(responder);
        return;
    case Failure::ServerError: {
        // Headers and body are those of the normal reply; only the status changes, so a client
        // that ignores it would find usable data.
        Answer failed = answer(url, method, body, headers);
        failed.status = Status::InternalServerError;
        failed.send(responder);
        return;
    }
    case Failure::CloseConnection:
        responder.socket()->disconnectFromHost();
        return;
    case Failure::Endless:
        sendEndlessly(responder.socket());
        return;
    case Failure::Trickle:
        trickle(answer(url, method, body, headers), std::move(responder));
        return;
    // The header promises gzip, so the client's decompression fails rather than its JSON parser.
    case Failure::DamagedGzip:
        Answer{Status::Ok, {{contentType, jsonType}, {"Content-Encoding", "gzip"}}, damagedGzip}.send(
            responder);
        return;
    case Failure::Truncated:
    case Failure::Stalled: {
        const Answer whole = answer(url, method, body, headers);
        // Rounds down: of 101 bytes 50 are sent, with a Content-Length of 101.
        whole.send(responder, whole.body.size() / 2);
        // A stalled reply stays open with the rest never coming, until the client gives up.
        if (m_failure == Failure::Truncated)
            responder.socket()->disconnectFromHost();
        return;
    }
    }
    // A slow relay behind a slow connection: the delays add up.
    if (m_tutorReply == TutorReply::Slow && isTutorRequest(url, method))
        delay += m_tutorDelay;
    // The commit goes through but its reply is lost, so the client can't tell what happened
    // without reading the document again. This comes before the delay, so Slow doesn't hold it
    // back.
    if (m_contentsReply == ContentsReply::DropCommit && method == QHttpServerRequest::Method::Put &&
        url.path(QUrl::FullyDecoded) == contentsPath()) {
        answer(url, method, body, headers);
        responder.socket()->disconnectFromHost();
        return;
    }
    if (delay == std::chrono::milliseconds::zero()) {
        answer(url, method, body, headers).send(responder);
        return;
    }
    // The responder can be moved but not copied; the shared pointer keeps it alive inside the
    // lambda until the timer fires.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    const QPointer<QTcpSocket> socket(held->socket());
    // The answer is worked out when the timer fires, so it follows the reply modes set by then,
    // and a held commit is stored only if the client is still connected. With this as the context,
    // the call is dropped if the server is destroyed first.
    QTimer::singleShot(delay, this, [this, url, method, body, headers, held, socket] {
        // The client may have given up meanwhile; its socket is then gone.
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            answer(url, method, body, headers).send(*held);
    });
}

void RepositoryServer::sendEndlessly(QTcpSocket *socket)
{
    // Written by hand because chunked encoding lets a body go on without a stated length.
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
    // The size is in hexadecimal, so 65,536 is written as 10000. Spaces are allowed before a JSON
    // value, so the content gives a parser no reason to stop early, and since no chunk of size
    // zero follows, the body doesn't end.
    const QByteArray chunk = QByteArray::number(64 * 1024, 16) + "\r\n" + QByteArray(64 * 1024, ' ') + "\r\n";
    // A child of the socket, so it goes when the socket does.
    auto *timer = new QTimer(socket);
    // Written as fast as the client reads, never faster: the socket's buffer stays small.
    connect(timer, &QTimer::timeout, socket, [socket, timer, chunk] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            timer->deleteLater();
        else if (socket->bytesToWrite() < 4 * chunk.size())
            socket->write(chunk);
    });
    // Checks each millisecond; a chunk with its framing is 65,545 bytes, so more is written while
    // fewer than 262,180 are waiting.
    timer->start(1);
}

// Status line and headers go out at once, then the body byte by byte: 40 bytes at 50 ms take about
// two seconds, longer than a limit on silence alone would notice.
void RepositoryServer::trickle(const Answer &whole, QHttpServerResponder responder)
{
    responder.writeStatusLine(whole.status);
    for (const auto &[name, value] : whole.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(whole.body.size()));
    QTcpSocket *socket = responder.socket();
    auto *timer = new QTimer(socket);
    // The lambda holds its own copy of the body because whole is gone after this call. An empty
    // body ends at the first tick.
    connect(timer, &QTimer::timeout, socket, [socket, timer, rest = whole.body]() mutable {
        socket->write(rest.left(1));
        rest.remove(0, 1);
        if (rest.isEmpty())
            timer->deleteLater();
    });
    timer->start(m_delay);
}

RepositoryServer::Answer RepositoryServer::answer(const QUrl &url, QHttpServerRequest::Method method,
                                                  const QByteArray &body,
                                                  const QList<QPair<QByteArray, QByteArray>> &headers)
{
    // Comes before all routing, so while a redirect is set no request reads or commits anything
    // here. Path and query are kept; only scheme, host and port change.
    if (!m_redirectOrigin.isEmpty()) {
        QUrl target = url;
        target.setScheme(m_redirectOrigin.scheme());
        target.setHost(m_redirectOrigin.host());
        target.setPort(m_redirectOrigin.port());
        return Answer::found(target.toEncoded());
    }
    const QString path = url.path(QUrl::FullyDecoded);
    // A relative address, so the client resolves it against this server.
    if (path.startsWith(movedPrefix)) {
        // Starting one character early keeps the slash: /moved/media/a.png?cache=no-store becomes
        // /media/a.png?cache=no-store. The encoded form is used so that escapes and the query
        // survive.
        QByteArray rest = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment)
                              .mid(movedPrefix.size() - 1);
        // "//host/…" would be an address on another host.
        while (rest.startsWith("//"))
            rest.remove(0, 1);
        return Answer::found(rest);
    }
    // A known path with the wrong method falls through to the 404 at the end.
    if (method == QHttpServerRequest::Method::Get && path == decksPath())
        return answerDecks();
    if (method == QHttpServerRequest::Method::Get && path.startsWith(mediaPrefix))
        return answerMedia(path.mid(mediaPrefix.size()), url);
    if (method == QHttpServerRequest::Method::Get && path == convertPath)
        return answerConversion(url);
    if (isTutorRequest(url, method))
        return answerTutor(body);
    // Any method is let through for the contents path, since answerContents sorts them out itself;
    // blobs can only be read.
    if (path == contentsPath() ||
        (path.startsWith(blobsPrefix()) && method == QHttpServerRequest::Method::Get)) {
        // Tested before the token, so this reply needs no login. It is written by hand because
        // dump throws on text that isn't UTF-8.
        if (m_contentsReply == ContentsReply::NonUtf8Error)
            return Answer::json("{\"message\":\"\xff\xfe forbidden\"}", Status::Forbidden);
        if (!authorised(headers))
            return Answer::json(jsonMessage("Bad credentials"), Status::Unauthorized);
        if (path == contentsPath())
            return answerContents(method, body);
        return answerBlob(path.mid(blobsPrefix().size()));
    }
    return Answer::notFound();
}

QString RepositoryServer::contentsPath() const
{
    return u"/repos/"_s + m_owner + u'/' + AppConfig::repository + u"/contents/decks.json"_s;
}

QString RepositoryServer::blobsPrefix() const
{
    return u"/repos/"_s + m_owner + u'/' + AppConfig::repository + u"/git/blobs/"_s;
}

QUrl RepositoryServer::contentsUrl() const
{
    QUrl url = baseUrl();
    url.setPath(contentsPath());
    return url;
}

QString RepositoryServer::blobSha(QByteArrayView bytes)
{
    // The hash Git gives a blob: SHA-1 over the word blob, a space, the size in decimal, a zero
    // byte and then the content. Three bytes of content are thus preceded by "blob 3" and the zero
    // byte.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData("blob " + QByteArray::number(bytes.size()) + '\0');
    hash.addData(bytes);
    return QString::fromLatin1(hash.result().toHex());
}

bool RepositoryServer::authorised(const QList<QPair<QByteArray, QByteArray>> &headers) const
{
    // Without this, an unset token would make "Bearer " with nothing after it a match.
    if (m_accessToken.isEmpty())
        return false;
    for (const auto &[name, value] : headers) {
        // The first Authorization header decides, and its value must match to the letter,
        // including the capital B.
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0)
            return value == "Bearer " + m_accessToken.toUtf8();
    }
    return false;
}

QByteArray RepositoryServer::fileDocument() const
{
    // Read anew on each call, so an edited file shows in the next reply. A file that can't be
    // opened counts as an empty document.
    QFile file(m_folder + u"/decks.json"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray body = file.readAll();
    // Filled in while reading because the port may not be known until listen has run.
    if (m_substituteOrigin)
        body.replace(originPlaceholder, baseUrl().toString().toUtf8());
    return body;
}

QByteArray RepositoryServer::document() const
{
    // A held commit hides the file, even if the file changes afterwards.
    return m_committed ? *m_committed : fileDocument();
}

RepositoryServer::Answer RepositoryServer::answerContents(QHttpServerRequest::Method method,
                                                          const QByteArray &body)
{
    // Content and sha come from this one copy, so they belong together in the reply and in the
    // check of a commit.
    const QByteArray current = document();
    const QString currentSha = blobSha(current);
    if (method == QHttpServerRequest::Method::Get) {
        // Above the limit the content is left empty and the encoding is none, so the client has to
        // fetch the blob by its sha. A file of exactly the limit is still sent here.
        const bool large = current.size() > m_largeFileSize;
        const QByteArray lineEnd = m_contentsReply == ContentsReply::CarriageReturns ? "\r\n" : "\n";
        QByteArray content = large ? QByteArray() : base64Lines(current, lineEnd);
        // The equals sign occurs in base64 only as padding: four bytes encode to eight characters,
        // of which two are padding, so six remain.
        if (m_contentsReply == ContentsReply::Unpadded)
            content.replace('=', "");
        const nlohmann::json reply = {
            {"name", "decks.json"},
            {"path", "decks.json"},
            {"sha", currentSha.toStdString()},
            {"size", current.size()},
            {"type", "file"},
            {"encoding", large ? "none" : "base64"},
            {"content", content.toStdString()},
        };
        return Answer::json(QByteArray::fromStdString(reply.dump()),
                            m_contentsReply == ContentsReply::CreatedOnGet ? Status::Created : Status::Ok);
    }
    if (method != QHttpServerRequest::Method::Put)
        return Answer::json(jsonMessage("Not Found"), Status::NotFound);

    // The last argument turns exceptions off; a body that doesn't parse has no members and gets
    // the 422 below.
    const nlohmann::json request = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    const std::optional<QString> message = stringMember(request, "message");
    const std::optional<QString> content = stringMember(request, "content");
    const std::optional<QString> sha = stringMember(request, "sha");
    // All checks come before the first change, so a refused commit leaves the document, the
    // history and the timer alone.
    if (!message || !content)
        return Answer::json(jsonMessage("Invalid request."), Status::UnprocessableEntity);
    if (!sha)
        return Answer::json(jsonMessage("Invalid request.\n\n\"sha\" wasn't supplied."),
                            Status::UnprocessableEntity);
    // Guards against overwriting unseen changes: if two clients read the same sha and both commit
    // different content, the second no longer matches and gets 409.
    if (*sha != currentSha)
        return Answer::json(jsonMessage("decks.json does not match the sha given"), Status::Conflict);
    // Decoding is strict, so line breaks and other stray characters are refused rather than
    // skipped. toLatin1 turns characters it can't represent into question marks, which aren't
    // base64 either.
    QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        content->toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return Answer::json(jsonMessage("content is not valid Base64"), Status::UnprocessableEntity);

    // answerDecks may go on serving the old content for a while, so it is kept before the new one
    // takes its place.
    m_replaced = current;
    m_committed = std::move(decoded.decoded);
    m_sinceCommit.start();
    // Taken from the stored bytes, so the client can send it as the sha of its next commit without
    // reading again.
    const QString newSha = blobSha(*m_committed);
    m_commits.append({*message, stringMember(request, "branch").value_or(QString()), newSha});
    const nlohmann::json reply = {
        {"content", {{"name", "decks.json"}, {"path", "decks.json"}, {"sha", newSha.toStdString()}}},
        {"commit", {{"message", message->toStdString()}}},
    };
    return Answer::json(QByteArray::fromStdString(reply.dump()));
}

// Knows the current document alone: the sha of a replaced one gives 404. There is no size limit
// here, which is why large files are fetched this way.
RepositoryServer::Answer RepositoryServer::answerBlob(const QString &sha) const
{
    const QByteArray current = document();
    if (sha != blobSha(current))
        return Answer::json(jsonMessage("Not Found"), Status::NotFound);
    const nlohmann::json reply = {
        {"sha", sha.toStdString()},
        {"size", current.size()},
        {"encoding", "base64"},
        {"content", base64Lines(current, "\n").toStdString()},
    };
    return Answer::json(QByteArray::fromStdString(reply.dump()));
}

RepositoryServer::Answer RepositoryServer::answerDecks() const
{
    // A commit is served even when the folder has no decks.json.
    if (!m_committed && !QFileInfo(m_folder + u"/decks.json"_s).isFile())
        return Answer::notFound();
    // Imitates a cache in front of the raw host. With m_staleRawFor at 500 ms, a read 200 ms after
    // a commit gets the replaced content, and one at 500 ms the new. The contents API shows the
    // new one at once.
    const bool stale = m_committed && m_sinceCommit.isValid() &&
                       std::chrono::milliseconds(m_sinceCommit.elapsed()) < m_staleRawFor;
    return {Status::Ok, {{contentType, "text/plain; charset=utf-8"}}, stale ? m_replaced : document()};
}

RepositoryServer::Answer RepositoryServer::answerMedia(const QString &name, const QUrl &url) const
{
    QFile file(m_mediaFolder + u'/' + name);
    // The name is checked before the file is looked up or opened. The QFile above only holds the
    // path until then.
    if (m_mediaFolder.isEmpty() || !isPlainName(name) || !QFileInfo(file).isFile() ||
        !file.open(QIODevice::ReadOnly))
        return Answer::notFound();

    const QUrlQuery query(url);
    const QByteArray type = mediaType(name);
    // Without the query item the reply has no Cache-Control at all, which leaves caching to the
    // client.
    if (!query.hasQueryItem(u"cache"_s))
        return {Status::Ok, {{contentType, type}}, file.readAll()};
    const QString cache = query.queryItemValue(u"cache"_s, QUrl::FullyDecoded);
    if (!isCacheDirective(cache))
        return {Status::BadRequest, {{contentType, htmlType}}, badRequestPage};
    return {Status::Ok, {{contentType, type}, {"Cache-Control", cache.toLatin1()}}, file.readAll()};
}

// The image-conversion proxy's stand-in: an SVG of this server's own media as a PNG of the width
// asked for (at most 1280). Other addresses are not fetched.
RepositoryServer::Answer RepositoryServer::answerConversion(const QUrl &url) const
{
    const QUrlQuery query(url);
    const QUrl source(query.queryItemValue(u"url"_s, QUrl::FullyDecoded), QUrl::StrictMode);
    const QString sourcePath = source.path(QUrl::FullyDecoded);
    // Cut before the prefix has been tested, but used only once the condition below has confirmed
    // it.
    const QString name = sourcePath.mid(mediaPrefix.size());
    // What is left after removing path and query must equal this server's address, so another
    // port, a user name or a fragment leads to 404 as well.
    if (source.adjusted(QUrl::RemovePath | QUrl::RemoveQuery) != baseUrl() ||
        !sourcePath.startsWith(mediaPrefix) || m_mediaFolder.isEmpty() || !isPlainName(name) ||
        mediaType(name) != "image/svg+xml")
        return Answer::notFound();
    QSvgRenderer svg(m_mediaFolder + u'/' + name);
    // A size is empty when either side is zero or less, so the check below also keeps the division
    // by the width from failing. A missing file shows up as an invalid renderer.
    const QSizeF natural = svg.defaultSize();
    if (!svg.isValid() || natural.isEmpty())
        return Answer::notFound();
    // A missing or unreadable width converts to 0 and becomes 1; 5000 becomes 1280.
    const int width = std::clamp(query.queryItemValue(u"w"_s).toInt(), 1, 1280);
    // Keeps the proportions: a 200 by 100 drawing at width 300 is 150 high. A very flat one would
    // round to 0, so the height is at least 1.
    QImage image(QSize(width, qMax(1, qRound(width * natural.height() / natural.width()))),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show wherever the drawing leaves gaps.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    // The painter must let go of the image before it is saved.
    painter.end();
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return {Status::Ok, {{contentType, "image/png"}}, png.data()};
}

RepositoryServer::Answer RepositoryServer::answerTutor(const QByteArray &body) const
{
    // The fixed replies are chosen before the body is looked at, so they come even for a malformed
    // question. Slow differs from Normal only in the delay added by handle.
    switch (m_tutorReply) {
    case TutorReply::Normal:
    case TutorReply::Slow:
        break;
    case TutorReply::BadGateway:
        return {Status::BadGateway, {{contentType, htmlType}}, badGatewayPage};
    case TutorReply::JsonArray:
        return Answer::json("[]");
    case TutorReply::ErrorMember:
        return Answer::json("{\"error\":\"rate limited\"}");
    case TutorReply::NonStringAnswer:
        return Answer::json("{\"answer\":42}");
    }

    const nlohmann::json request = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    const std::optional<QString> ask = stringMember(request, "ask");
    if (!ask)
        return Answer::json(badTutorRequest, Status::BadRequest);
    // May be absent. Just its first line is quoted in the reply; without a line break indexOf
    // gives -1, and left(-1) returns the whole text.
    const QString question = stringMember(request, "question").value_or(QString());
    const auto history = request.find("history");
    // A missing history, or one that isn't an array, counts as no earlier turns. Each array
    // element counts as one turn, whatever it holds.
    const qsizetype turns = history != request.end() && history->is_array() ? qsizetype(history->size()) : 0;
    // What was sent shows in the reply, so a test reads it back through the app's screen.
    const QString text = u"You asked “%1” about “%2” (%3)."_s.arg(
        *ask, question.left(question.indexOf(u'\n')),
        turns == 1 ? u"1 earlier turn"_s : u"%1 earlier turns"_s.arg(turns));
    return Answer::json(
        QByteArray::fromStdString(nlohmann::json::object({{"answer", text.toStdString()}}).dump()));
}
