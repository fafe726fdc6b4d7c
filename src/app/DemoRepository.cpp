#include "DemoRepository.h"

#include "AppConfig.h"

#include <csignal>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int startMilliseconds = 5000;
const QByteArray listeningPrefix = "listening on ";
} // namespace

QString DemoRepository::token()
{
    return QStringLiteral(QUILLET_DEMO_TOKEN);
}

DemoRepository::DemoRepository() = default;

DemoRepository::~DemoRepository()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(2000))
            m_server.kill();
    }
}

bool DemoRepository::start(AppCore::Setup &setup)
{
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server ends with the app however the app ends, even when it is killed.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_server.start(QString::fromUtf8(QUILLET_DEVSERVER_PATH), {u"--port"_s, u"0"_s, u"--sample"_s});
    if (!m_server.waitForStarted(startMilliseconds))
        return false;
    while (m_origin.isEmpty() && (m_server.canReadLine() || m_server.waitForReadyRead(startMilliseconds))) {
        const QByteArray line = m_server.readLine().trimmed();
        if (line.startsWith(listeningPrefix))
            m_origin = QUrl(QString::fromUtf8(line.mid(listeningPrefix.size())))
                           .adjusted(QUrl::RemovePath | QUrl::StripTrailingSlash)
                           .toString();
    }
    if (m_origin.isEmpty())
        return false;
    const QString repository = u"/"_s + AppConfig::owner() + u'/' + AppConfig::repository;
    setup.deckSource = QUrl(m_origin + repository + u"/main/decks.json"_s);
    setup.tutorHost = m_origin;
    setup.imageServices.imageProxyBase = m_origin + u"/convert"_s;
    // Commits go to the local server, with a token saved for the demo alone; the command-line
    // tool's login is for the real service and is not sent to this one.
    setup.github.contentsURL = QUrl(m_origin + u"/repos"_s + repository + u"/contents/decks.json"_s);
    setup.github.keychain = Keychain(AppConfig::applicationId + u".demo"_s);
    setup.github.toolLocations.clear();
    // The sample decks, their study progress and their offline copy never mix with the user's own.
    setup.preferencesDirectory += u"-demo"_s;
    return true;
}

QString DemoRepository::samplePage() const
{
    return m_origin + u"/media/flashcards.html"_s;
}
