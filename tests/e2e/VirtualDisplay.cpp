/*
 * Runs an X server for as long as the object lives and drives it through xdotool, one short
 * blocking process per request. The constructor learns the display number from the server's
 * output, and each xdotool run gets it as DISPLAY. Methods that take a pid first look up its
 * window and fail without sending input if there is none.
 */
#include "VirtualDisplay.h"

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

VirtualDisplay::VirtualDisplay()
{
    // Must come before start(), because the modifier runs in the child just before it executes the
    // server.
    endWithTheTest(m_server);
    // Unread, its warnings would fill the pipe and stall the server.
    m_server.setStandardErrorFile(QProcess::nullDevice());
    // Xvfb writes the display number it took to descriptor 1 once it accepts clients.
    m_server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x900x24"_s,
                               u"-nolisten"_s, u"tcp"_s});
    if (!m_server.waitForStarted(30'000))
        return;
    QDeadlineTimer deadline(60'000);
    // One read may bring only part of the line, so this waits for a whole one, giving up early if
    // the server exits. A line "7" gives the name ":7".
    while (!m_server.canReadLine() && m_server.state() == QProcess::Running && !deadline.hasExpired())
        m_server.waitForReadyRead(int(deadline.remainingTime()));
    const QString number = QString::fromLatin1(m_server.readLine()).trimmed();
    if (!number.isEmpty())
        m_name = u':' + number;
}

VirtualDisplay::~VirtualDisplay()
{
    m_server.terminate();
    if (!m_server.waitForFinished(10'000))
        m_server.kill();
}

// xdotool's output, or nothing if it failed.
std::optional<QString> VirtualDisplay::xdotool(const QStringList &arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces any inherited DISPLAY, so input cannot land on the desktop the tests were started
    // from.
    environment.insert(u"DISPLAY"_s, m_name);
    process.setProcessEnvironment(environment);
    process.start(u"xdotool"_s, arguments);
    if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLatin1(process.readAllStandardOutput());
}

QString VirtualDisplay::windowOf(qint64 pid) const
{
    const std::optional<QString> windows =
        xdotool({u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid)});
    // Several windows come one id to a line; the first is taken.
    return windows ? windows->section(u'\n', 0, 0).trimmed() : QString();
}

bool VirtualDisplay::press(qint64 pid, const QStringList &keys) const
{
    const QString window = windowOf(pid);
    return !window.isEmpty() &&
           xdotool(QStringList{u"windowfocus"_s, u"--sync"_s, window, u"key"_s, u"--delay"_s, u"50"_s} +
                   keys);
}

bool VirtualDisplay::type(qint64 pid, const QString &text) const
{
    const QString window = windowOf(pid);
    return !window.isEmpty() &&
           xdotool({u"windowfocus"_s, u"--sync"_s, window, u"type"_s, u"--delay"_s, u"30"_s, text});
}

QString VirtualDisplay::focusedWindow() const
{
    return xdotool({u"getwindowfocus"_s}).value_or(QString()).trimmed();
}

bool VirtualDisplay::takeFocusAwayFrom(qint64 pid) const
{
    const QString window = windowOf(pid);
    const std::optional<QString> root = xdotool({u"search"_s, u"--maxdepth"_s, u"0"_s, u""_s});
    // Two different positions make sure the pointer really moves, even if it already rested on the
    // first.
    return !window.isEmpty() && root &&
           xdotool({u"windowfocus"_s, u"--sync"_s, root->section(u'\n', 0, 0).trimmed(), u"mousemove"_s,
                    u"--window"_s, window, u"100"_s, u"100"_s, u"mousemove"_s, u"--window"_s, window,
                    u"120"_s, u"120"_s});
}

bool VirtualDisplay::drag(QPoint from, QPoint to) const
{
    QStringList arguments{u"mousemove"_s, u"--sync"_s, QString::number(from.x()), QString::number(from.y()),
                          u"mousedown"_s, u"1"_s};
    constexpr int steps = 6;
    for (int step = 1; step <= steps; ++step) {
        // Multiplying before dividing makes the last step land exactly on the target. From x 100
        // to 220 the steps are 120, 140 and so on up to 220, with 20 ms before each.
        const QPoint at = from + (to - from) * step / steps;
        arguments << u"sleep"_s << u"0.02"_s << u"mousemove"_s << QString::number(at.x())
                  << QString::number(at.y());
    }
    arguments << u"mouseup"_s << u"1"_s;
    return xdotool(arguments).has_value();
}
