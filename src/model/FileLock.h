#pragma once

#include "Error.h"

#include <QString>

// A lock between processes on a file beside the data it guards. The kernel holds it (flock), so a
// holder that dies, however it dies, releases it at once; a live holder is waited for, never
// broken, and a holder that keeps it too long makes take() fail rather than wait for ever.
class FileLock
{
public:
    explicit FileLock(QString path) : m_path(std::move(path)) {}
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    [[nodiscard]] Result<void> take();
    const QString &path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
