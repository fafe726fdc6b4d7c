#pragma once

#include <QFile>
#include <QString>
#include <sched.h>
#include <sys/mount.h>

// A tmpfs of a few kilobytes mounted on a folder, so a test can fill the disk for real. The mount
// lives in a mount namespace of this thread's own (the processes it starts see it too) and goes
// away with the process, so nothing outside the test ever sees it. Needs root's CAP_SYS_ADMIN.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, qint64 bytes) : m_folder(QFile::encodeName(folder))
    {
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_mounted =
            ownNamespace && ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};
