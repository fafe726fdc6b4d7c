#pragma once

#include "Error.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// A file replaced only once every byte of its new content has reached the disk: on a full disk
// (or any failed write) the old file stays as it was and the error gives the system's reason.
// QSaveFile alone is not enough: it buffers small writes, and Qt 6.4's commit() renames the
// temporary file even when the flush inside it failed, leaving an empty or cut file. So writes are
// unbuffered, and a short one is retried, as only the retry's failure carries the reason.
class AtomicFile
{
public:
    explicit AtomicFile(const QString &path);

    [[nodiscard]] Result<void> open();
    // Writes every byte or says why not; the old file is untouched whatever happens.
    [[nodiscard]] Result<void> append(QByteArrayView bytes);
    // Syncs the new content to the disk.
    [[nodiscard]] Result<void> finish();
    // Replaces the old file; only after finish() succeeded.
    [[nodiscard]] Result<void> commit();
    qint64 size() const { return m_file.size(); }

    // The three steps for content already in memory.
    [[nodiscard]] static Result<void> write(const QString &path, const QByteArray &bytes);

private:
    QSaveFile m_file;
};
