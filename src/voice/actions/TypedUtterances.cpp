/*
 * Turns lines, from a list or a file descriptor, into one signal per request. next() notes the
 * request and queues answer(), which gives a buffered line first, then a read error, then the end,
 * and otherwise switches the notifier on. readAvailable() switches it off after a read, splits the
 * bytes into lines and calls answer() again.
 */
#include "TypedUtterances.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

TypedUtterances::TypedUtterances(QStringList lines, QObject *parent)
    : UtteranceSource(parent), m_lines(std::move(lines)), m_atEnd(true)
{
    m_lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
}

TypedUtterances::TypedUtterances(int fd, QObject *parent) : UtteranceSource(parent), m_fd(fd)
{
    // A closed descriptor (a service started with no standard input) is an empty input.
    if (::fcntl(fd, F_GETFD) == -1) {
        // No notifier exists in this case; being at the end keeps answer() from reaching the
        // branch that uses it.
        m_atEnd = true;
        return;
    }
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    m_notifier->setEnabled(false);
    connect(m_notifier, &QSocketNotifier::activated, this, &TypedUtterances::readAvailable);
}

TypedUtterances::~TypedUtterances() = default;

void TypedUtterances::next(Expect, const QStringList &)
{
    m_wanted = true;
    // Answered from the event loop, never from inside next().
    QMetaObject::invokeMethod(this, &TypedUtterances::answer, Qt::QueuedConnection);
}

void TypedUtterances::answer()
{
    // Two calls of next() in a row queue two answers; the first clears the flag and the second
    // stops here.
    if (!m_wanted)
        return;
    if (!m_lines.isEmpty()) {
        m_wanted = false;
        Q_EMIT heard(m_lines.takeFirst());
    } else if (!m_readError.isEmpty()) {
        m_wanted = false;
        Q_EMIT failed(m_readError);
    } else if (m_atEnd) {
        m_wanted = false;
        Q_EMIT ended();
    } else {
        m_notifier->setEnabled(true);
    }
}

void TypedUtterances::readAvailable()
{
    char buffer[4096];
    const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
    // Nothing was read, so the notifier stays on and the request stays open.
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    m_notifier->setEnabled(false);
    if (count < 0) {
        m_readError = u"Cannot read the typed lines: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno)));
    } else if (count == 0) {
        // The last line may lack its line feed.
        m_atEnd = true;
        // If nothing was pending, this makes a blank line, which is skipped below.
        m_partial.append('\n');
    } else {
        m_partial.append(buffer, count);
    }
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        // Only whole lines are decoded, so a UTF-8 character split between two reads is joined
        // first.
        QString line = QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            m_lines.append(line);
    }
    // If the bytes completed no line, this switches the notifier on again for the rest.
    answer();
}
