/*
 * Writes new content to a temporary file through QSaveFile and renames it over the old one at the
 * end. The order is open(), append() as often as needed, finish(), then commit(); write() runs
 * them all and stops at the first error.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;

AtomicFile::AtomicFile(const QString &path) : m_file(path) {}

Result<void> AtomicFile::open()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Error::storage(m_file.errorString());
    return {};
}

Result<void> AtomicFile::append(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = m_file.write(bytes.data(), bytes.size());
        // Zero counts as a failure too, or the loop would never end.
        if (written <= 0)
            return Error::storage(m_file.errorString());
        bytes = bytes.sliced(written);
    }
    return {};
}

Result<void> AtomicFile::finish()
{
    // commit() syncs too but ignores the outcome; some file systems report a full disk only here.
    if (::fsync(m_file.handle()) != 0)
        return Error::storage(qt_error_string(errno));
    return {};
}

Result<void> AtomicFile::commit()
{
    if (!m_file.commit())
        return Error::storage(m_file.errorString());
    return {};
}

Result<void> AtomicFile::write(const QString &path, const QByteArray &bytes)
{
    // On an early return the QSaveFile is destroyed uncommitted, which discards the temporary
    // file.
    AtomicFile file(path);
    if (Result<void> opened = file.open(); !opened)
        return opened;
    if (Result<void> appended = file.append(bytes); !appended)
        return appended;
    if (Result<void> finished = file.finish(); !finished)
        return finished;
    return file.commit();
}
