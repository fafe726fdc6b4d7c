#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// The per-user key-value store. Each key is one CBOR file in one folder, replaced atomically on
// every write, so a crash mid-write never damages a value and a 10 MB deck cache is not rewritten
// when a grade changes "leitner". Reads come from memory while the file is unchanged on disk;
// any change made by another process is seen by the very next read.
//
// Writes hold a lock file across processes and re-read the stored value before changing it, so
// two processes writing the same key never undo each other's change.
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

    // Whole-value writes; false when the value could not be stored (the old value is kept).
    bool set(const QString &key, const QCborValue &value);
    bool setData(const QString &key, const QByteArray &bytes);
    bool remove(const QString &key);
    // Read-modify-write of one key under the cross-process lock. `change` gets the stored value
    // as it is on disk at that moment and returns the new one (Undefined removes the key).
    bool update(const QString &key, const std::function<QCborValue(const QCborValue &)> &change);

private:
    struct Stamp
    {
        qint64 device = -1;
        qint64 inode = -1;
        qint64 size = -1;
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    struct Entry
    {
        Stamp stamp;
        std::optional<QCborValue> value; // kept only for small values
        quint64 revision = 0;
    };

    static bool withLock(const QString &path, const std::function<bool()> &work);
    bool store(const QString &key, const QString &path, const QCborValue &value);
    QString pathOf(const QString &key) const;
    static Stamp stampOf(const QString &path);
    const Entry &entry(const QString &key) const;
    void remember(const QString &key, const QString &path, QCborValue value, qint64 bytes) const;

    QString m_directory;
    mutable QHash<QString, Entry> m_entries;
    mutable quint64 m_nextRevision = 1;
};
