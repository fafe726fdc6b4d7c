#pragma once

#include "Error.h"
#include "Http.h"
#include "Keychain.h"
#include "Records.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqml.h>
#include <chrono>
#include <memory>
#include <optional>

class CommandLineToken;
class QJSEngine;
class QQmlEngine;

// The repository service's refusals and the missing token, as Errors whose description is the
// text the screens show.
namespace GitHubError {

inline const QString noTokenMessage =
    QStringLiteral("No GitHub access on this computer. Run `gh auth login` in a terminal once, or paste a "
                   "token in Settings.");

// "GitHub " + status + ": " + body; the body as UTF-8, or nothing when it is not UTF-8. Status 0
// for a reply that is not HTTP, or a good reply whose file does not decode.
Error http(int status, const QByteArray &body);
// No token from any source (an Error of kind NotFound).
Error noToken();
bool isNoToken(const Error &error);

} // namespace GitHubError

// decks.json as fetched: the document and the revision (blob sha) a commit of a change names.
struct FetchedDocument
{
    DeckFile file;
    QString sha;
};

// Where a GitHubService sends its requests and finds its token; by default the configured ones.
struct GitHubSetup
{
    // API host + "/repos/" + owner + "/quillet/contents/decks.json".
    static QUrl defaultContentsURL();
    static QStringList defaultToolLocations();
    // The host name of the repository service's web address.
    static QString defaultToolHostName();

    QUrl contentsURL = defaultContentsURL();
    // Where the command-line tool may be installed, tried in this order.
    QStringList toolLocations = defaultToolLocations();
    // The host the tool's token is for.
    QString toolHostName = defaultToolHostName();
    // A tool that has not exited by then is ended and gives no token.
    std::chrono::milliseconds toolTimeLimit = std::chrono::seconds(10);
    Keychain keychain;
};

// The deck repository's contents API for decks.json, and the access token its requests carry. The
// root owns one for the process and hands it to QML as the singleton `GitHubService`.
//
// The token is, in order: the one saved in the credential store (read on every request, so a
// token saved in the settings counts from the next request on); the command-line tool's login,
// looked up once per service and kept, on a worker thread; the configured token (read on every
// use). It is sent only to the configured API host, and only over https or to a loopback address.
class GitHubService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Whether the installation's configuration carries a token; read afresh.
    Q_PROPERTY(bool hasConfiguredToken READ hasConfiguredToken NOTIFY tokenSourcesChanged)
    // False until the command-line tool's lookup has ended, found or not.
    Q_PROPERTY(bool commandLineTokenKnown READ commandLineTokenKnown NOTIFY tokenSourcesChanged)
    // Whether that lookup found a token; false while it runs.
    Q_PROPERTY(bool hasCommandLineToken READ hasCommandLineToken NOTIFY tokenSourcesChanged)

public:
    // The settings file of the installation that may carry the configured token under this key.
    static inline const QString configuredTokenKey = QStringLiteral("QuilletGitHubToken");

    using Setup = GitHubSetup;

    explicit GitHubService(Http &http, Setup setup = Setup(), QObject *parent = nullptr);
    ~GitHubService() override;

    // The root's service.
    static GitHubService *create(QQmlEngine *, QJSEngine *engine);

    // QUILLET_GITHUB_TOKEN when it is set, else "QuilletGitHubToken" of the installation's settings
    // file (vantrel/quillet.conf in the first folder of XDG_CONFIG_DIRS that has one, by default
    // /etc/xdg); nothing when empty or an unexpanded build variable ("$(…"). Read on every call.
    static std::optional<QString> configuredToken();
    bool hasConfiguredToken() const { return configuredToken().has_value(); }

    const Keychain &keychain() const;

    // Starts the command-line tool's lookup on a worker thread unless it has begun; returns at once.
    // tokenSourcesChanged tells when it ends; the two properties change with it.
    Q_INVOKABLE void lookUpCommandLineToken();
    bool commandLineTokenKnown() const;
    bool hasCommandLineToken() const;
    // The tool's token, after the one lookup (waited for without blocking this thread).
    QCoro::Task<std::optional<QString>> commandLineToken();

    // The token to use now, from the first source that gives one.
    QCoro::Task<std::optional<QString>> token();

    // GET of the contents API: the current document and its sha. A file too large for the contents
    // API is read through the blobs API with the same sha.
    QCoro::Task<Result<FetchedDocument>> fetch();
    // PUT of `file` as the one commit `message` on "main", naming the `sha` it was fetched with.
    QCoro::Task<Result<void>> commit(DeckFile file, QString sha, QString message);
    // The same for a document already written (DeckDocument::write), so a caller that keeps the
    // bytes does not write them twice.
    QCoro::Task<Result<void>> commitDocument(QByteArray document, QString sha, QString message);

Q_SIGNALS:
    void tokenSourcesChanged();

private:
    // A request of `method` to the contents API carrying the token, or why none may be sent.
    QCoro::Task<Result<HttpRequest>> contentsRequest(QByteArray method);
    QCoro::Task<> announceLookUp();

    Http &m_http;
    Setup m_setup;
    std::shared_ptr<CommandLineToken> m_commandLineToken;
    bool m_lookupStarted = false;
    bool m_lookupAnnounced = false;
    bool m_announcedToken = false;
};
