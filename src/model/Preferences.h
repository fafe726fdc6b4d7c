#pragma once

#include "Error.h"

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The per-user key-value store. Each key is one CBOR file in one folder, replaced atomically on
// every write, so a crash mid-write never damages a value and a 10 MB deck cache is not rewritten
// when a grade changes "leitner". Reads come from memory while the file is unchanged on disk;
// any change made by another process is seen by the very next read.
//
// Writes hold a lock file across processes and re-read the stored value before changing it, so
// two processes writing the same key never undo each other's change. A write waits for the lock as
// long as another process holds it: the holder writes one small value, and a lock left by a process
// that died is taken over.
//
// A file that does not read is never written over: the write that would replace it first moves
// it aside, next to it (leitner.damaged-20261219-045900.cbor), and starts that key afresh.
//
// Opening the folder removes the temporary files of writes that a killed process left behind.
//
// An instance may be used from one thread only (it keeps unguarded state): a worker thread makes
// an instance of its own on the same folder, which stays consistent with every other.
class Preferences
{
public:
    explicit Preferences(QString directory);

    // ~/.config/quillet/preferences (or $XDG_CONFIG_HOME/quillet/preferences).
    static QString defaultDirectory();
    const QString &directory() const { return m_directory; }

    // Typed reads: absent when missing, damaged or of another kind.
    std::optional<QByteArray> data(const QString &key) const;
    std::optional<QCborMap> map(const QString &key) const;
    std::optional<QString> text(const QString &key) const;
    // Undefined when missing or damaged.
    QCborValue value(const QString &key) const;

    // Changes whenever the key's stored value may have changed, here or in another process.
    quint64 revision(const QString &key) const;

    // Which file a read found: a value decoded elsewhere (on a worker, with an instance of its own)
    // is current here while the key's file still has this stamp.
    struct Stamp
    {
        qint64 device = -1;
        qint64 inode = -1;
        qint64 size = -1;
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    struct Stored
    {
        QByteArray cbor; // the file's bytes, empty when there is none
        Stamp stamp;
    };
    // The key's file as it is now, undecoded. A damaged one is returned as it is.
    Stored stored(const QString &key) const;
    // The key's revision while its file is the one `stamp` names, else nothing.
    std::optional<quint64> revisionIf(const QString &key, const Stamp &stamp) const;

    using Values = QHash<QString, QCborValue>;

    // Whole-value writes; on failure the old value is kept and the error says why.
    [[nodiscard]] Result<void> set(const QString &key, const QCborValue &value);
    [[nodiscard]] Result<void> setData(const QString &key, const QByteArray &bytes);
    [[nodiscard]] Result<void> remove(const QString &key);
    // Read-modify-write of one key under the cross-process lock. `change` gets the stored value
    // as it is on disk at that moment and returns the new one (Undefined removes the key).
    [[nodiscard]] Result<void> update(const QString &key,
                                      const std::function<QCborValue(const QCborValue &)> &change);
    // The same over several keys as one change: every key's lock is held while `change` gets their
    // stored values and gives those to write (a key it leaves out keeps its value). No file is
    // replaced until every new value has been written out in full.
    [[nodiscard]] Result<void> update(const QStringList &keys,
                                      const std::function<Values(const Values &stored)> &change);

    // The damaged files this instance set aside since last asked, so the user can be told once.
    QStringList takeSetAside();

private:
    struct Entry
    {
        Stamp stamp;
        std::optional<QCborValue> value; // kept only for small values
        quint64 revision = 0;
    };

    struct Replacement;
    Result<void> replace(std::vector<Replacement> replacements);
    void removeStaleTemporaries() const;
    QString pathOf(const QString &key) const;
    static Stamp stampOf(const QString &path);
    const Entry &entry(const QString &key) const;
    void remember(const QString &key, const QString &path, QCborValue value, qint64 bytes) const;

    QString m_directory;
    mutable QHash<QString, Entry> m_entries;
    mutable quint64 m_nextRevision = 1;
    QStringList m_setAside;
};
