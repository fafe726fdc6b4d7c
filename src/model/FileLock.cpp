#include "FileLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Holders keep the lock for one write; far longer means one is stuck.
constexpr auto longestWait = 30s;
constexpr std::chrono::milliseconds longestPause = 20ms;

// Whether `fd` is still the file at `path`: the last holder unlinks it before letting go, so a
// waiter may lock a file nobody else will see.
bool isStillAt(int fd, const QByteArray &path)
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace

FileLock::~FileLock()
{
    if (m_fd < 0)
        return;
    // Unlinked while still held, so that no waiter locks a name that is about to go.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

Result<void> FileLock::take()
{
    const QByteArray path = QFile::encodeName(m_path);
    const QDeadlineTimer deadline(longestWait);
    std::chrono::milliseconds pause = 1ms;
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EACCES || errno == EROFS || errno == EPERM)
                return Error::storage(
                    u"the folder %1 does not allow writing."_s.arg(QFileInfo(m_path).path()));
            return Error::storage(
                u"the lock %1 could not be taken: %2"_s.arg(m_path, qt_error_string(errno)));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (isStillAt(fd, path)) {
                m_fd = fd;
                return {};
            }
            ::close(fd);
            continue;
        }
        const int reason = errno;
        ::close(fd);
        if (reason != EWOULDBLOCK && reason != EINTR)
            return Error::storage(
                u"the lock %1 could not be taken: %2"_s.arg(m_path, qt_error_string(reason)));
        if (deadline.hasExpired())
            return Error::storage(u"the lock %1 could not be taken."_s.arg(m_path));
        QThread::msleep(static_cast<unsigned long>(pause.count()));
        pause = std::min(pause * 2, longestPause);
    }
}
