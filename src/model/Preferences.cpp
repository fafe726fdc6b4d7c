#include "Preferences.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Another process holds the lock only for one small write; a lock older than this is left over
// from a crash.
constexpr int staleLockMilliseconds = 10'000;
constexpr int lockWaitMilliseconds = 5'000;
// Larger values (the deck cache, a big box map) are read from disk when asked for rather than
// held in memory for the life of the process.
constexpr qint64 largestKeptBytes = 256 * 1024;

QCborValue readValue(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QCborValue();
    const QByteArray bytes = file.readAll();
    QCborParserError error;
    QCborValue value = QCborValue::fromCbor(bytes, &error);
    // fromCbor stops after the first item, so bytes left over are damage too.
    if (error.error != QCborError::NoError || error.offset != bytes.size())
        return QCborValue(); // a damaged file reads as empty
    return value;
}

} // namespace

Preferences::Preferences(QString directory) : m_directory(std::move(directory))
{
    QDir().mkpath(m_directory);
}

QString Preferences::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           u"/quillet/preferences"_s;
}

QString Preferences::pathOf(const QString &key) const
{
    // Keys are fixed identifiers, but percent-encoding keeps any key inside the folder.
    return m_directory + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(key)) + u".cbor"_s;
}

Preferences::Stamp Preferences::stampOf(const QString &path)
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return Stamp{};
    return Stamp{qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
                 qint64(info.st_mtim.tv_nsec)};
}

const Preferences::Entry &Preferences::entry(const QString &key) const
{
    const QString path = pathOf(key);
    const Stamp stamp = stampOf(path);
    auto found = m_entries.find(key);
    if (found != m_entries.end() && found->stamp == stamp)
        return *found;
    Entry fresh{stamp, std::nullopt, m_nextRevision++};
    if (stamp.size <= largestKeptBytes)
        fresh.value = stamp.inode < 0 ? QCborValue() : readValue(path);
    return *m_entries.insert(key, std::move(fresh));
}

void Preferences::remember(const QString &key, const QString &path, QCborValue value, qint64 bytes) const
{
    Entry written{stampOf(path), std::nullopt, m_nextRevision++};
    if (bytes <= largestKeptBytes)
        written.value = std::move(value);
    m_entries.insert(key, std::move(written));
}

QCborValue Preferences::value(const QString &key) const
{
    const Entry &found = entry(key);
    return found.value ? *found.value : readValue(pathOf(key));
}

quint64 Preferences::revision(const QString &key) const
{
    return entry(key).revision;
}

std::optional<QByteArray> Preferences::data(const QString &key) const
{
    const QCborValue stored = value(key);
    if (!stored.isByteArray())
        return std::nullopt;
    return stored.toByteArray();
}

std::optional<QCborMap> Preferences::map(const QString &key) const
{
    const QCborValue stored = value(key);
    if (!stored.isMap())
        return std::nullopt;
    return stored.toMap();
}

std::optional<QString> Preferences::text(const QString &key) const
{
    const QCborValue stored = value(key);
    if (!stored.isString())
        return std::nullopt;
    return stored.toString();
}

bool Preferences::set(const QString &key, const QCborValue &value)
{
    const QString path = pathOf(key);
    return withLock(path, [&] { return store(key, path, value); });
}

bool Preferences::setData(const QString &key, const QByteArray &bytes)
{
    const QString path = pathOf(key);
    return withLock(path, [&] {
        // Streamed straight to the file: a deck cache of tens of megabytes is not copied into a
        // CBOR value and encoded again.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        QCborStreamWriter(&file).append(bytes);
        if (file.error() != QFileDevice::NoError || !file.commit())
            return false;
        remember(key, path, bytes.size() <= largestKeptBytes ? QCborValue(bytes) : QCborValue(),
                 bytes.size());
        return true;
    });
}

bool Preferences::remove(const QString &key)
{
    return set(key, QCborValue());
}

bool Preferences::update(const QString &key, const std::function<QCborValue(const QCborValue &)> &change)
{
    const QString path = pathOf(key);
    // Under the lock the file itself is the truth: read it afresh rather than trust the stamp,
    // which a coarse file clock could leave unchanged after another process's write.
    return withLock(path, [&] { return store(key, path, change(readValue(path))); });
}

bool Preferences::withLock(const QString &path, const std::function<bool()> &work)
{
    QLockFile lock(path + u".lock"_s);
    lock.setStaleLockTime(staleLockMilliseconds);
    return lock.tryLock(lockWaitMilliseconds) && work();
}

bool Preferences::store(const QString &key, const QString &path, const QCborValue &value)
{
    if (value.isUndefined()) {
        if (QFile::exists(path) && !QFile::remove(path))
            return false;
        remember(key, path, QCborValue(), 0);
        return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = value.toCbor();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return false;
    remember(key, path, value, bytes.size());
    return true;
}
