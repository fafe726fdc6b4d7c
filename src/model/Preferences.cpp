#include "Preferences.h"

#include "AtomicFile.h"
#include "FileLock.h"

#include <QCborStreamReader>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <memory>
#include <sys/stat.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Larger values (the deck cache, a big box map) are read from disk when asked for rather than
// held in memory for the life of the process.
constexpr qint64 largestKeptBytes = 256 * 1024;
constexpr qint64 staleTemporarySeconds = 60 * 60;

// The stored value (Undefined when there is none), or nothing when the file is damaged.
std::optional<QCborValue> readStored(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QCborValue();
    const QByteArray bytes = file.readAll();
    QCborParserError error;
    QCborValue value = QCborValue::fromCbor(bytes, &error);
    // fromCbor stops after the first item, so bytes left over are damage too.
    if (error.error != QCborError::NoError || error.offset != bytes.size())
        return std::nullopt;
    return value;
}

// A damaged file reads as empty.
QCborValue readValue(const QString &path)
{
    return readStored(path).value_or(QCborValue());
}

// Moves a damaged file out of the way, beside it, under a name that says so and when, so that
// the next write never replaces what might still be recovered.
Result<QString> setAside(const QString &path)
{
    const QString stem = path.chopped(qsizetype(sizeof(".cbor") - 1)) + u".damaged-"_s +
                         QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString aside = stem + u".cbor"_s;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + u'-' + QString::number(n) + u".cbor"_s;
    if (!QFile::rename(path, aside))
        return Error::storage(u"the damaged file %1 could not be set aside."_s.arg(path));
    return aside;
}

// The head of a CBOR byte string of `size` bytes (major type 2), so a large value is written
// straight from its own bytes rather than copied into an encoded one.
QByteArray byteStringHead(quint64 size)
{
    constexpr char byteString = 0x40;
    if (size < 24)
        return QByteArray(1, char(byteString | char(size)));
    const int width = size <= 0xff ? 1 : size <= 0xffff ? 2 : size <= 0xffffffff ? 4 : 8;
    QByteArray head(1, char(byteString | char(width == 1 ? 24 : width == 2 ? 25 : width == 4 ? 26 : 27)));
    for (int i = width - 1; i >= 0; --i)
        head.append(char(size >> (8 * i)));
    return head;
}

} // namespace

Preferences::Preferences(QString directory) : m_directory(std::move(directory))
{
    QDir().mkpath(m_directory);
    removeStaleTemporaries();
}

// A temporary file is ours for one write at most; one an hour old was left by a process that died.
void Preferences::removeStaleTemporaries() const
{
    const QDateTime stale = QDateTime::currentDateTime().addSecs(-staleTemporarySeconds);
    const QFileInfoList temporaries =
        QDir(m_directory).entryInfoList({u"*.cbor.??????"_s}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &temporary : temporaries) {
        if (temporary.lastModified() < stale)
            QFile::remove(temporary.filePath());
    }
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

namespace {

Preferences::Stamp stampFrom(const struct stat &info)
{
    return Preferences::Stamp{qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size),
                              qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)};
}

} // namespace

Preferences::Stamp Preferences::stampOf(const QString &path)
{
    struct stat info
    {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return Stamp{};
    return stampFrom(info);
}

// The stamp comes from the open file, so it names the very bytes read even when another process
// replaces the file meanwhile.
Preferences::Stored Preferences::stored(const QString &key) const
{
    QFile file(pathOf(key));
    struct stat info
    {};
    if (!file.open(QIODevice::ReadOnly) || ::fstat(file.handle(), &info) != 0)
        return Stored{};
    return Stored{file.readAll(), stampFrom(info)};
}

std::optional<quint64> Preferences::revisionIf(const QString &key, const Stamp &stamp) const
{
    const Entry &found = entry(key);
    return found.stamp == stamp ? std::optional(found.revision) : std::nullopt;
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

QStringList Preferences::takeSetAside()
{
    return std::exchange(m_setAside, {});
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

// One key's new value, written out to a temporary file before anything is replaced.
struct Preferences::Replacement
{
    QString key;
    QString path;
    QCborValue value;                 // Undefined removes the key
    std::optional<QByteArray> stream; // bytes streamed as one CBOR byte string instead of value
};

namespace {

// Holds the locks of several keys at once, taken in one order (sorted by path) so that two
// processes changing overlapping keys never wait on each other.
class Locks
{
public:
    Result<void> take(QStringList paths)
    {
        paths.sort();
        paths.removeDuplicates();
        for (const QString &path : paths) {
            auto lock = std::make_unique<FileLock>(path + u".lock"_s);
            if (Result<void> taken = lock->take(); !taken)
                return taken;
            m_held.push_back(std::move(lock));
        }
        return {};
    }

private:
    std::vector<std::unique_ptr<FileLock>> m_held;
};

} // namespace

Result<void> Preferences::set(const QString &key, const QCborValue &value)
{
    return update(QStringList{key}, [&](const Values &) { return Values{{key, value}}; });
}

Result<void> Preferences::setData(const QString &key, const QByteArray &bytes)
{
    const QString path = pathOf(key);
    Locks locks;
    if (Result<void> locked = locks.take({path}); !locked)
        return locked;
    // Streamed straight to the file: a deck cache of tens of megabytes is not copied into a CBOR
    // value and encoded again.
    std::vector<Replacement> replacements;
    replacements.push_back(Replacement{key, path, QCborValue(), bytes});
    return replace(std::move(replacements));
}

Result<void> Preferences::remove(const QString &key)
{
    return set(key, QCborValue());
}

Result<void> Preferences::update(const QString &key,
                                 const std::function<QCborValue(const QCborValue &)> &change)
{
    return update(QStringList{key}, [&](const Values &stored) {
        return Values{{key, change(stored.value(key))}};
    });
}

Result<void> Preferences::update(const QStringList &keys,
                                 const std::function<Values(const Values &stored)> &change)
{
    QStringList paths;
    for (const QString &key : keys)
        paths.append(pathOf(key));
    Locks locks;
    if (Result<void> locked = locks.take(paths); !locked)
        return locked;
    // Under the lock the file itself is the truth: read it afresh rather than trust the stamp,
    // which a coarse file clock could leave unchanged after another process's write.
    Values stored;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        std::optional<QCborValue> value = readStored(paths[i]);
        if (!value) {
            const Result<QString> aside = setAside(paths[i]);
            if (!aside)
                return aside.error();
            m_setAside.append(aside.value());
        }
        stored.insert(keys[i], value.value_or(QCborValue()));
    }
    const Values changed = change(stored);
    std::vector<Replacement> replacements;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        Q_ASSERT(keys.contains(it.key()));
        replacements.push_back(Replacement{it.key(), pathOf(it.key()), it.value(), std::nullopt});
    }
    return replace(std::move(replacements));
}

// Every new value is written and flushed to its temporary file first; only then are the files
// replaced, so a failure (a full disk) leaves every old value as it was.
Result<void> Preferences::replace(std::vector<Replacement> replacements)
{
    std::vector<std::unique_ptr<AtomicFile>> files;
    for (const Replacement &replacement : replacements) {
        if (!replacement.stream && replacement.value.isUndefined()) {
            files.push_back(nullptr);
            continue;
        }
        auto file = std::make_unique<AtomicFile>(replacement.path);
        Result<void> written = file->open();
        if (written && replacement.stream) {
            written = file->append(byteStringHead(quint64(replacement.stream->size())));
            if (written)
                written = file->append(*replacement.stream);
        } else if (written) {
            written = file->append(replacement.value.toCbor());
        }
        if (written)
            written = file->finish();
        if (!written)
            return written;
        files.push_back(std::move(file));
    }
    for (size_t i = 0; i < replacements.size(); ++i) {
        const Replacement &replacement = replacements[i];
        if (files[i]) {
            const qint64 bytes = files[i]->size();
            if (Result<void> committed = files[i]->commit(); !committed)
                return committed;
            const QCborValue kept = replacement.stream ? QCborValue(*replacement.stream) : replacement.value;
            remember(replacement.key, replacement.path, kept, bytes);
        } else {
            QFile old(replacement.path);
            if (old.exists() && !old.remove())
                return Error::storage(old.errorString());
            remember(replacement.key, replacement.path, QCborValue(), 0);
        }
    }
    return {};
}
