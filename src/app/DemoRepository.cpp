#include "DemoRepository.h"

#include "AppConfig.h"

#include <csignal>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int startMilliseconds = 5000;
const QByteArray listeningPrefix = "listening on ";
} // namespace

DemoRepository::DemoRepository() = default;

DemoRepository::~DemoRepository()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(2000))
            m_server.kill();
    }
}

QUrl DemoRepository::start()
{
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server ends with the app however the app ends, even when it is killed.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_server.start(QString::fromUtf8(QUILLET_DEVSERVER_PATH), {u"--port"_s, u"0"_s, u"--sample"_s});
    if (!m_server.waitForStarted(startMilliseconds))
        return {};
    while (m_server.canReadLine() || m_server.waitForReadyRead(startMilliseconds)) {
        const QByteArray line = m_server.readLine().trimmed();
        if (line.startsWith(listeningPrefix)) {
            const QUrl origin(QString::fromUtf8(line.mid(listeningPrefix.size())));
            return origin.resolved(
                QUrl(u"/"_s + AppConfig::owner() + u'/' + AppConfig::repository + u"/main/decks.json"_s));
        }
    }
    return {};
}
