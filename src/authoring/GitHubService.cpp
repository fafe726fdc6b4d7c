/*
 * Reads the deck document from its GitHub repository over HTTP and commits new contents to it.
 * fetch() and commitDocument() both begin in contentsRequest(), which picks a token, checks the
 * address it would travel to and builds the request. A fetched reply then passes through JSON,
 * base64 and document reading on workers, while a commit is encoded there by commitBody(). The sha
 * that fetch() returns has to be handed back with the commit, as it names the revision being
 * replaced. The service can be destroyed during an await, which is why token(), fetch() and
 * commitDocument() test a QPointer before they touch a member again.
 */
#include "GitHubService.h"

#include "AppConfig.h"
#include "CommandLineToken.h"
#include "DeckDocument.h"
#include "Http.h"
#include "OffThread.h"
#include "RootInstance.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace GitHubError {

Error http(int status, const QByteArray &body)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // decode() converts lazily, when its result is assigned to a QString, so the type has to be
    // spelled out: with auto, hasError() would be asked before anything was decoded.
    QString text = utf8.decode(body);
    if (utf8.hasError())
        text.clear();
    return Error::httpStatus(status, u"GitHub "_s + QString::number(status) + u": "_s + text);
}

Error noToken()
{
    return Error::notFound(noTokenMessage);
}

// Compares the text as well as the kind, so that another NotFound error is not mistaken for a
// missing token. It depends on noToken() using the same constant.
bool isNoToken(const Error &error)
{
    return error.kind() == Error::Kind::NotFound && error.description() == noTokenMessage;
}

} // namespace GitHubError

namespace {

// The contents API's own limit is 100 MB of file; its reply carries it in base64 with line breaks.
constexpr qint64 maximumReply = 150'000'000;

// Goes out with kind Transport when the service is destroyed during an await. DocumentPublisher
// takes a commit that fails with this kind for one whose outcome is unknown.
const QString serviceGone = u"The request was cancelled."_s;

// The members of a contents or blob reply that are read.
struct Contents
{
    QString sha;
    QString content;
    QString encoding; // "none" when the file is too large for the contents API
};

// The types of sha and content are tested because QJsonValue::toString() turns a missing or
// non-text member into an empty string. The encoding is left to that rule: when absent it is
// empty, so fetch() does not take it for "none". An empty content passes here, as fetch() needs to
// see it.
Result<Contents> readContents(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(body, &parseError);
    if (json.isNull())
        return Error::document(u"The repository's reply is not JSON: "_s + parseError.errorString() + u'.');
    if (!json.isObject())
        return Error::document(u"The repository's reply is not a JSON object."_s);
    const QJsonObject object = json.object();
    const QJsonValue sha = object.value(u"sha"_s);
    const QJsonValue content = object.value(u"content"_s);
    if (!sha.isString())
        return Error::document(u"The repository's reply has no text \"sha\"."_s);
    if (!content.isString())
        return Error::document(u"The repository's reply has no text \"content\"."_s);
    return Contents{sha.toString(), content.toString(), object.value(u"encoding"_s).toString()};
}

// Standard base64 with its padding, broken into lines by line feeds only.
Result<QByteArray> decodeContent(QString content)
{
    // The line feeds go first, since the strict decoding below rejects them and the length test
    // would count them. "QUJD\nRA==\n" becomes the 8 characters "QUJDRA==", which decode to
    // "ABCD".
    content.remove(u'\n');
    const QByteArray latin = content.toLatin1(); // anything else turns into "?", outside the alphabet
    // Qt's strict decoding still accepts a missing padding.
    if (latin.size() % 4 != 0)
        return GitHubError::http(0, "undecodable file content");
    QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        latin, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return GitHubError::http(0, "undecodable file content");
    return std::move(decoded.decoded);
}

Result<FetchedDocument> readDocument(const Contents &contents)
{
    Result<QByteArray> bytes = decodeContent(contents.content);
    if (!bytes)
        return bytes.error();
    Result<DeckFile> document = DeckDocument::read(bytes.value());
    // Called before the result is tested, so it also runs for a document that was refused, and on
    // the same worker that did the reading.
    DeckDocument::releaseBuffers();
    if (!document)
        return document.error();
    return FetchedDocument{std::move(document).value(), contents.sha};
}

// The request body of a commit: exactly its four members, compact.
// `text` as a JSON string, quotes included.
QByteArray jsonString(const QString &text)
{
    // The text is wrapped in an array because QJsonDocument holds an array or an object, not a
    // bare string; cutting off the first and last byte turns ["a"] into "a". The escaping keeps a
    // quote or line break in a commit message from ending the string early.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The request body of a commit: exactly its four members, compact. Put together by hand, as the
// base64 needs no escaping and a JSON object would hold it twice more, in UTF-16.
QByteArray commitBody(const QByteArray &document, const QString &sha, const QString &message)
{
    const QByteArray start = "{\"message\":" + jsonString(message) + ",\"content\":\"";
    const QByteArray end = "\",\"sha\":" + jsonString(sha) + ",\"branch\":\"main\"}";
    QByteArray body;
    // Base64 writes 4 characters for each started group of 3 bytes: 10 bytes give (10 + 2) / 3 * 4
    // = 16. With the exact total reserved, the appends below do not regrow the buffer.
    body.reserve(start.size() + (document.size() + 2) / 3 * 4 + end.size());
    body += start;
    body += document.toBase64();
    body += end;
    return body;
}

// A token travels encrypted, or stays on this machine.
std::optional<Error> refusedForToken(const QUrl &url)
{
    if (url.scheme() == u"https"_s)
        return std::nullopt;
    const QHostAddress address(url.host());
    if (url.scheme() == u"http"_s && (url.host() == u"localhost"_s || address.isLoopback()))
        return std::nullopt;
    // toDisplayString() leaves out a password that the address may contain.
    return Error::usage(u"The access token is only sent over https, and "_s + url.toDisplayString() +
                        u" is not an https address."_s);
}

// Each work on a worker; made outside the awaiting coroutines, as GCC 12 mishandles a lambda
// made inside a co_await expression.
QCoro::Task<std::optional<QString>> lookUpOffThread(std::shared_ptr<CommandLineToken> lookup)
{
    // The lambda holds its own share of the lookup, which therefore lives until the worker is
    // done, even if the service goes first.
    return offThread([lookup = std::move(lookup)] { return lookup->value(); });
}

QCoro::Task<Result<Contents>> readContentsOffThread(QByteArray body)
{
    return offThread([body = std::move(body)] { return readContents(body); });
}

QCoro::Task<Result<FetchedDocument>> readDocumentOffThread(Contents contents)
{
    return offThread([contents = std::move(contents)] { return readDocument(contents); });
}

QCoro::Task<QByteArray> writeOffThread(DeckFile file)
{
    return offThread([file = std::move(file)] { return DeckDocument::write(file); });
}

QCoro::Task<QByteArray> commitBodyOffThread(QByteArray document, QString sha, QString message)
{
    return offThread([document = std::move(document), sha = std::move(sha), message = std::move(message)] {
        return commitBody(document, sha, message);
    });
}

// The installation's settings file: vantrel/quillet.conf in the first of the system configuration
// folders that has one (XDG_CONFIG_DIRS, by default /etc/xdg), never the user's own folder.
// QSettings' system scope would do it, but Qt 6.4 reads only /etc/xdg there.
std::optional<QString> installationSettingsFile()
{
    const QString folders = qEnvironmentVariable("XDG_CONFIG_DIRS");
    // An unset and an empty variable both lead to /etc/xdg. In "/a::/b" the empty entry is dropped
    // and /a is tried before /b.
    const QStringList searched =
        folders.isEmpty() ? QStringList{u"/etc/xdg"_s} : folders.split(u':', Qt::SkipEmptyParts);
    for (const QString &folder : searched) {
        const QString file = folder + u"/vantrel/quillet.conf"_s;
        // The first file found ends the search, even if it turns out to lack the token's key;
        // later folders are not consulted for it.
        if (QFileInfo(file).isFile())
            return file;
    }
    return std::nullopt;
}

HttpRequest authorised(QByteArray method, QUrl url, const QString &token)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = {{"Authorization", "Bearer " + token.toUtf8()},
                       {"Accept", "application/vnd.github+json"}};
    // The time and size limits also hold for the blob request, because fetch() reuses this object
    // with another address.
    request.timeout = std::chrono::seconds(60);
    request.maximumSize = maximumReply;
    return request;
}

} // namespace

// fetch() cuts the ending "contents/decks.json" off this path to reach the blobs API, so the two
// have to change together.
QUrl GitHubSetup::defaultContentsURL()
{
    return QUrl(AppConfig::apiHost() + u"/repos/"_s + AppConfig::owner() + u'/' + AppConfig::repository +
                u"/contents/decks.json"_s);
}

QStringList GitHubSetup::defaultToolLocations()
{
    return QString::fromUtf8(QUILLET_DEFAULT_GH_LOCATIONS).split(u':', Qt::SkipEmptyParts);
}

QString GitHubSetup::defaultToolHostName()
{
    return QUrl(AppConfig::webHost()).host();
}

// The lookup is built from m_setup, not from the parameter, which has been moved from by then.
// This relies on m_setup being declared before m_commandLineToken, as members are initialised in
// that order.
GitHubService::GitHubService(Http &http, Setup setup, QObject *parent)
    : QObject(parent), m_http(http), m_setup(std::move(setup)),
      m_commandLineToken(std::make_shared<CommandLineToken>(m_setup.toolLocations, m_setup.toolHostName,
                                                            m_setup.toolTimeLimit))
{}

GitHubService::~GitHubService() = default;

GitHubService *GitHubService::create(QQmlEngine *, QJSEngine *engine)
{
    return RootInstance::of<GitHubService>(engine);
}

std::optional<QString> GitHubService::configuredToken()
{
    QVariant value;
    // A variable that is set but empty still takes this branch, so the settings file is not read
    // and the result is no token.
    if (qEnvironmentVariableIsSet("QUILLET_GITHUB_TOKEN")) {
        value = qEnvironmentVariable("QUILLET_GITHUB_TOKEN");
    } else if (const std::optional<QString> file = installationSettingsFile()) {
        value = QSettings(*file, QSettings::IniFormat).value(configuredTokenKey);
    }
    // A missing key gives an invalid QVariant, and an unquoted comma makes QSettings return a
    // string list; neither counts as a token.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    QString token = value.toString();
    // An unexpanded build variable, as a packaging step may leave it.
    if (token.isEmpty() || token.startsWith(u"$("_s))
        return std::nullopt;
    return token;
}

const Keychain &GitHubService::keychain() const
{
    return m_setup.keychain;
}

void GitHubService::lookUpCommandLineToken()
{
    // The flag is set before anything is awaited, so later calls return here and one worker is
    // started. The returned task can be dropped, because a QCoro task begins at once and runs on
    // without it.
    if (std::exchange(m_lookupStarted, true))
        return;
    announceLookUp();
}

// The screen's properties change here, on this thread, together with their signal: the lookup's
// own state turns on the worker before the signal could reach a binding.
QCoro::Task<> GitHubService::announceLookUp()
{
    QPointer self(this);
    const std::optional<QString> token = co_await lookUpOffThread(m_commandLineToken);
    if (!self)
        co_return;
    m_lookupAnnounced = true;
    m_announcedToken = token.has_value();
    Q_EMIT tokenSourcesChanged();
}

bool GitHubService::commandLineTokenKnown() const
{
    return m_lookupAnnounced;
}

bool GitHubService::hasCommandLineToken() const
{
    return m_lookupAnnounced && m_announcedToken;
}

QCoro::Task<std::optional<QString>> GitHubService::commandLineToken()
{
    // Makes sure a lookup has begun, so callers need not start one; the screens are then told of
    // its end as well.
    lookUpCommandLineToken();
    if (m_commandLineToken->known())
        co_return m_commandLineToken->value();
    // Waits on a worker for the lookup that runs on another.
    std::optional<QString> token = co_await lookUpOffThread(m_commandLineToken);
    co_return token;
}

QCoro::Task<std::optional<QString>> GitHubService::token()
{
    QPointer self(this);
    // A copy in the coroutine's own frame, so that the read does not depend on the service staying
    // alive.
    const Keychain keychain = m_setup.keychain;
    std::optional<QString> saved = co_await keychain.readToken();
    // An empty saved token is passed over like a missing one, and the next source is asked.
    if (saved && !saved->isEmpty())
        co_return saved;
    if (!self)
        co_return std::nullopt;
    std::optional<QString> commandLine = co_await commandLineToken();
    if (commandLine)
        co_return commandLine;
    // configuredToken() is static and touches no member, so it needs no test of self after the
    // second await.
    co_return configuredToken();
}

QCoro::Task<Result<HttpRequest>> GitHubService::contentsRequest(QByteArray method)
{
    QPointer self(this);
    const std::optional<QString> token = co_await this->token();
    if (!self)
        co_return Error::transport(serviceGone);
    if (!token)
        co_return GitHubError::noToken();
    const QUrl url = m_setup.contentsURL;
    // Tested before the Authorization header is made, so a refused address ends the call with no
    // request built.
    if (std::optional<Error> refused = refusedForToken(url))
        co_return *refused;
    co_return authorised(std::move(method), url, *token);
}

QCoro::Task<Result<FetchedDocument>> GitHubService::fetch()
{
    QPointer self(this);
    Result<HttpRequest> authorisedRequest = co_await contentsRequest("GET");
    if (!self)
        co_return Error::transport(serviceGone);
    if (!authorisedRequest)
        co_return authorisedRequest.error();
    HttpRequest request = std::move(authorisedRequest).value();
    const QUrl url = request.url;
    // A cached reply could carry an older sha, and a commit naming that one would be refused.
    request.cachePolicy = CachePolicy::ReloadIgnoringCache;
    // Not moved, as the blob request below reuses the request with its headers and cache policy.
    const Result<HttpReply> reply = co_await m_http.send(request);
    if (!self)
        co_return Error::transport(serviceGone);
    if (!reply)
        co_return reply.error();
    if (reply->status != 200)
        co_return GitHubError::http(reply->status, reply->body);
    Result<Contents> contents = co_await readContentsOffThread(reply->body);
    if (!self)
        co_return Error::transport(serviceGone);
    if (!contents)
        co_return contents.error();

    // Above 1 MB the contents API leaves the file out; the blob of the same sha holds it.
    if (contents->content.isEmpty() && contents->encoding == u"none"_s) {
        // The sha becomes part of a path requested with the token, so it has to look like one: 40
        // hex digits for SHA-1 or 64 for SHA-256. A slash in it could lead to a different address.
        static const QRegularExpression hexSha(u"^[0-9a-f]{40}([0-9a-f]{24})?$"_s);
        if (!hexSha.match(contents->sha).hasMatch())
            co_return Error::document(u"The repository's reply names a revision that is not a sha."_s);
        QUrl blobURL = url;
        QString path = url.path();
        // "/repos/o/r/contents/decks.json" loses its last 19 characters and becomes "/repos/o/r/",
        // to which "git/blobs/" and the sha are added.
        path.chop(QStringView(u"contents/decks.json").size());
        blobURL.setPath(path + u"git/blobs/"_s + contents->sha);
        request.url = blobURL;
        const Result<HttpReply> blob = co_await m_http.send(request);
        if (!self)
            co_return Error::transport(serviceGone);
        if (!blob)
            co_return blob.error();
        if (blob->status != 200)
            co_return GitHubError::http(blob->status, blob->body);
        // Kept aside because the blob's reply overwrites contents.
        const QString sha = contents->sha;
        contents = co_await readContentsOffThread(blob->body);
        if (!self)
            co_return Error::transport(serviceGone);
        if (!contents)
            co_return contents.error();
        // readDocument() passes on the sha found in contents, so this also ties the revision given
        // to the caller to the file that was decoded.
        if (contents->sha != sha)
            co_return Error::document(u"The repository's blob is not the revision it was asked for."_s);
    }
    Result<FetchedDocument> fetched = co_await readDocumentOffThread(std::move(contents).value());
    co_return fetched;
}

QCoro::Task<Result<void>> GitHubService::commit(DeckFile file, QString sha, QString message)
{
    QByteArray document = co_await writeOffThread(std::move(file));
    Result<void> committed = co_await commitDocument(std::move(document), std::move(sha), std::move(message));
    co_return committed;
}

QCoro::Task<Result<void>> GitHubService::commitDocument(QByteArray document, QString sha, QString message)
{
    QPointer self(this);
    Result<HttpRequest> authorisedRequest = co_await contentsRequest("PUT");
    if (!self)
        co_return Error::transport(serviceGone);
    if (!authorisedRequest)
        co_return authorisedRequest.error();
    HttpRequest request = std::move(authorisedRequest).value();
    request.body = co_await commitBodyOffThread(std::move(document), std::move(sha), std::move(message));
    // Tested again before m_http is used, as encoding the body was another await.
    if (!self)
        co_return Error::transport(serviceGone);
    const Result<HttpReply> reply = co_await m_http.send(std::move(request));
    // By now the request has gone out, so this error does not mean that nothing was committed.
    if (!self)
        co_return Error::transport(serviceGone);
    if (!reply)
        co_return reply.error();
    // GitHub answers 200 for an updated file and 201 for a created one. Other statuses, such as
    // 409 when the sha is no longer the current one, become errors carrying the reply's text.
    if (reply->status != 200 && reply->status != 201)
        co_return GitHubError::http(reply->status, reply->body);
    co_return {};
}
