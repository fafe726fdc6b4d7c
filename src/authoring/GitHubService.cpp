#include "GitHubService.h"

#include "AppConfig.h"
#include "CommandLineToken.h"
#include "Http.h"
#include "RootInstance.h"

using namespace Qt::StringLiterals;

namespace GitHubError {

Error http(int status, const QByteArray &body)
{
    return Error::httpStatus(status,
                             u"GitHub "_s + QString::number(status) + u": "_s + QString::fromUtf8(body));
}

Error noToken()
{
    return Error::notFound(noTokenMessage);
}

bool isNoToken(const Error &error)
{
    return error.kind() == Error::Kind::NotFound && error.description() == noTokenMessage;
}

} // namespace GitHubError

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

std::optional<QString> GitHubService::configuredToken()
{
    return std::nullopt;
}

const Keychain &GitHubService::keychain() const
{
    return m_setup.keychain;
}

void GitHubService::lookUpCommandLineToken() {}

bool GitHubService::commandLineTokenKnown() const
{
    return m_commandLineToken->known();
}

bool GitHubService::hasCommandLineToken() const
{
    return false;
}

QCoro::Task<std::optional<QString>> GitHubService::commandLineToken()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> GitHubService::token()
{
    co_return std::nullopt;
}

QCoro::Task<Result<FetchedDocument>> GitHubService::fetch()
{
    co_return GitHubError::noToken();
}

QCoro::Task<Result<void>> GitHubService::commit(DeckFile file, QString sha, QString message)
{
    Q_UNUSED(file);
    Q_UNUSED(sha);
    Q_UNUSED(message);
    co_return GitHubError::noToken();
}

QCoro::Task<Result<void>> GitHubService::commitDocument(QByteArray document, QString sha, QString message)
{
    Q_UNUSED(document);
    Q_UNUSED(sha);
    Q_UNUSED(message);
    co_return GitHubError::noToken();
}
