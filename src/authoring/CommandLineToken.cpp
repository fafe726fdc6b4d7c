#include "CommandLineToken.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace {

// More than any token; a tool printing more is not printing a token.
constexpr qint64 maximumOutput = 64 * 1024;

// The tool's standard output once it has exited, or nothing when it cannot start, does not exit
// in time or prints too much.
std::optional<QByteArray> outputOf(QProcess &tool, QDeadlineTimer deadline)
{
    QByteArray output;
    if (!tool.waitForStarted(int(deadline.remainingTime())) && tool.error() == QProcess::FailedToStart)
        return std::nullopt;
    while (tool.state() == QProcess::Running && !deadline.hasExpired() && output.size() <= maximumOutput) {
        tool.waitForReadyRead(int(deadline.remainingTime()));
        output += tool.readAllStandardOutput();
    }
    if (tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished();
        return std::nullopt;
    }
    output += tool.readAllStandardOutput();
    if (output.size() > maximumOutput)
        return std::nullopt;
    return output;
}

} // namespace

CommandLineToken::CommandLineToken(QStringList locations, QString hostName,
                                   std::chrono::milliseconds timeLimit)
    : m_locations(std::move(locations)), m_hostName(std::move(hostName)), m_timeLimit(timeLimit)
{}

std::optional<QString> CommandLineToken::value()
{
    std::call_once(m_once, [this] {
        m_value = lookUp();
        m_known = true;
    });
    return m_value;
}

bool CommandLineToken::known() const
{
    return m_known;
}

std::optional<QString> CommandLineToken::lookUp() const
{
    const QDeadlineTimer deadline(m_timeLimit);
    for (const QString &location : m_locations) {
        if (deadline.hasExpired())
            break;
        const QFileInfo file(location);
        if (!file.isFile() || !file.isExecutable())
            continue;
        // A fixed argument list and no shell; standard error is never read.
        QProcess tool;
        tool.setProgram(location);
        tool.setArguments({u"auth"_s, u"token"_s, u"--hostname"_s, m_hostName});
        tool.setInputChannelMode(QProcess::ForwardedInputChannel);
        tool.setStandardErrorFile(QProcess::nullDevice());
        tool.start();
        const std::optional<QByteArray> output = outputOf(tool, deadline);
        if (!output || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            continue;
        const QString token = QString::fromUtf8(*output).trimmed();
        if (!token.isEmpty())
            return token;
    }
    return std::nullopt;
}
