// Which storage suits the preferences: a 20,000-entry "leitner" map and a 10 MB "decksCache",
// loaded by a new instance (the next start) and written, in (a) QSettings' INI format in the XDG
// config folder, (b) one JSON file holding every key, written with QSaveFile, (c) the project's
// Preferences: one CBOR file per key, written with QSaveFile.

#include "BenchData.h"
#include "Preferences.h"
#include "StudyProgress.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Also picks the generated preferences folder in values(), and loadBoxes expects exactly this many
// entries back.
constexpr int boxCount = 20'000;
// loadDecksCache compares against this exact size, so the document that values() cuts must be at
// least this long.
constexpr qsizetype cacheBytes = 10'000'000;

// The operations the app asks of its store, for one instance (one process).
class Store
{
public:
    // filledStore hands out the concrete stores as Store pointers, so deleting through the base
    // must reach the derived destructor.
    virtual ~Store() = default;
    virtual LeitnerSync::Boxes boxes() const = 0;
    virtual QByteArray decksCache() const = 0;
    virtual void setBoxes(const LeitnerSync::Boxes &boxes) = 0;
    virtual void setDecksCache(const QByteArray &bytes) = 0;
};

// Ignores the folder it is given: QSettings finds its own place from XDG_CONFIG_HOME, so
// configFolder() must have run before the first instance is made. filledStore ensures this, as it
// evaluates configFolder() for the constructor's argument.
class SettingsStore : public Store
{
public:
    explicit SettingsStore(const QString &)
        : m_settings(QSettings::IniFormat, QSettings::UserScope, u"quillet"_s)
    {}

    LeitnerSync::Boxes boxes() const override
    {
        LeitnerSync::Boxes boxes;
        const QVariantMap stored = m_settings.value(StudyProgress::boxesKey).toMap();
        boxes.reserve(stored.size());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            boxes.insert(it.key(), it.value().toLongLong());
        return boxes;
    }
    QByteArray decksCache() const override { return m_settings.value(u"decksCache"_s).toByteArray(); }
    void setBoxes(const LeitnerSync::Boxes &boxes) override
    {
        QVariantMap map;
        for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
            map.insert(it.key(), it.value());
        m_settings.setValue(StudyProgress::boxesKey, map);
        // setValue changes only the copy in memory. Without sync() the file would be written at
        // some later moment, outside the operation being timed.
        m_settings.sync();
    }
    void setDecksCache(const QByteArray &bytes) override
    {
        m_settings.setValue(u"decksCache"_s, bytes);
        m_settings.sync();
    }
    QString path() const { return m_settings.fileName(); }

private:
    mutable QSettings m_settings;
};

// Parses the whole file when constructed and rewrites the whole file on each change. Loading the
// boxes therefore also pays for parsing the deck cache, and storing one box writes the cache's
// text again.
class JsonFileStore : public Store
{
public:
    explicit JsonFileStore(const QString &folder) : m_path(folder + u"/preferences.json"_s)
    {
        QFile file(m_path);
        // When the file does not exist yet the values stay empty, and the first save creates it.
        if (file.open(QIODevice::ReadOnly))
            m_values = QJsonDocument::fromJson(file.readAll()).object();
    }

    LeitnerSync::Boxes boxes() const override
    {
        LeitnerSync::Boxes boxes;
        const QJsonObject stored = m_values.value(StudyProgress::boxesKey).toObject();
        boxes.reserve(stored.size());
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
            boxes.insert(it.key(), it.value().toInteger());
        return boxes;
    }
    // JSON has no binary type: the bytes are stored as base64 text.
    QByteArray decksCache() const override
    {
        // Base64 is plain ASCII, so the Latin-1 conversions lose nothing. The text is a third
        // longer than the data: 10,000,000 bytes become 13,333,336 characters.
        return QByteArray::fromBase64(m_values.value(u"decksCache"_s).toString().toLatin1());
    }
    void setBoxes(const LeitnerSync::Boxes &boxes) override
    {
        QJsonObject map;
        for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
            map.insert(it.key(), it.value());
        m_values.insert(StudyProgress::boxesKey, map);
        save();
    }
    void setDecksCache(const QByteArray &bytes) override
    {
        m_values.insert(u"decksCache"_s, QString::fromLatin1(bytes.toBase64()));
        save();
    }

private:
    void save() const
    {
        QSaveFile file(m_path);
        const QByteArray bytes = QJsonDocument(m_values).toJson(QJsonDocument::Compact);
        // QSaveFile writes to a temporary file and puts it in place only on commit(), so a short
        // write leaves the previous file as it was. A failure ends the run, because a write that
        // did not happen must not be counted as a fast one.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            qFatal("cannot write %s", qPrintable(m_path));
    }

    QString m_path;
    QJsonObject m_values;
};

class PreferencesStore : public Store
{
public:
    // touchAll() spells out the files below this folder by name, so the two paths must change
    // together.
    explicit PreferencesStore(const QString &folder) : m_preferences(folder + u"/quillet/preferences"_s) {}

    LeitnerSync::Boxes boxes() const override { return StudyProgress::readBoxes(m_preferences); }
    QByteArray decksCache() const override
    {
        // A missing key becomes an empty array, which the size check in loadDecksCache then
        // reports.
        return m_preferences.data(u"decksCache"_s).value_or(QByteArray());
    }
    void setBoxes(const LeitnerSync::Boxes &boxes) override
    {
        if (!StudyProgress::writeBoxes(m_preferences, boxes))
            qFatal("the boxes were not stored");
    }
    void setDecksCache(const QByteArray &bytes) override
    {
        if (!m_preferences.set(u"decksCache"_s, bytes))
            qFatal("the deck cache was not stored");
    }

private:
    Preferences m_preferences;
};

// XDG_CONFIG_HOME for the whole run, so QSettings writes nowhere else.
const QTemporaryDir &configFolder()
{
    // Being static, the folder is made on the first call and stays until the process exits, when
    // QTemporaryDir removes it. The benchmarks thus share one set of stored files.
    static const QTemporaryDir folder = [] {
        QTemporaryDir made;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(made.path()));
        return made;
    }();
    return folder;
}

struct Values
{
    LeitnerSync::Boxes boxes;
    QByteArray decksCache;
};

// Read from the generated data once, on the first call. filledStore makes that call before any
// timed loop starts, so this cost never enters a measurement.
const Values &values()
{
    static const Values made = [] {
        Values result;
        Preferences generated(BenchData::preferencesPath(BenchData::folder(), boxCount));
        result.boxes = StudyProgress::readBoxes(generated);
        // Real document text, as the cache holds it, cut to 10 MB.
        result.decksCache = BenchData::document(100'000).left(cacheBytes);
        return result;
    }();
    return made;
}

// Every store holds both keys, as the app's does after its first load.
template<typename Kind> std::unique_ptr<Store> filledStore()
{
    // The setters write through to disk, so the files outlast the returned store. The load
    // benchmarks rely on this: they drop the store at once and open new instances on what it left
    // behind.
    auto store = std::make_unique<Kind>(configFolder().path());
    store->setDecksCache(values().decksCache);
    store->setBoxes(values().boxes);
    return store;
}

// QSettings keeps parsed files for the process and rereads one only when its time stamp moves, so
// each cold load first gives every stored file a new time stamp.
void touchAll()
{
    // The growing offset keeps stamps apart even when two calls fall within the file system's time
    // resolution: calls at 12:00:00.00 and 12:00:00.01 set 12:00:01.00 and 12:00:02.01.
    static int seconds = 0;
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(++seconds);
    // The SettingsStore is made only to learn its file's path. This happens before the stamp
    // moves, so anything it parses is already out of date when the timed load begins.
    for (const QString &path :
         {SettingsStore(QString()).path(), configFolder().path() + u"/preferences.json"_s,
          configFolder().path() + u"/quillet/preferences/leitner.cbor"_s,
          configFolder().path() + u"/quillet/preferences/decksCache.cbor"_s}) {
        QFile file(path);
        // Opening for reading and writing creates a missing file if its folder exists. An empty
        // preferences.json made this way reads as a store without values; where the folder is
        // missing too, the file is skipped.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(stamp, QFileDevice::FileModificationTime);
    }
}

template<typename Kind> void loadBoxes(benchmark::State &state)
{
    filledStore<Kind>();
    for (auto _ : state) {
        state.PauseTiming();
        touchAll();
        state.ResumeTiming();
        // Construction belongs to the timed part, as JsonFileStore does its reading and parsing
        // there; timing boxes() alone would flatter it.
        const Kind store(configFolder().path());
        const LeitnerSync::Boxes boxes = store.boxes();
        if (boxes.size() != boxCount)
            state.SkipWithError("the boxes did not come back");
    }
}

template<typename Kind> void loadDecksCache(benchmark::State &state)
{
    filledStore<Kind>();
    for (auto _ : state) {
        state.PauseTiming();
        touchAll();
        state.ResumeTiming();
        const Kind store(configFolder().path());
        // Comparing the size forces the bytes to be fetched and decoded, and catches a store that
        // came back empty.
        if (store.decksCache().size() != cacheBytes)
            state.SkipWithError("the cache did not come back");
    }
}

// One grade: the whole map written back with one box changed.
template<typename Kind> void writeBoxes(benchmark::State &state)
{
    auto store = filledStore<Kind>();
    LeitnerSync::Boxes boxes = values().boxes;
    // Needs at least one box in the map. The key is copied, so it stays valid while the map is
    // changed below.
    const QString graded = boxes.cbegin().key();
    for (auto _ : state) {
        // Moves the box up by one and wraps from the highest back to 1, staying within 1 to
        // highestBox. If highestBox were 5, box 3 would become 4 and box 5 would become 1.
        boxes[graded] = boxes[graded] % StudyProgress::highestBox + 1;
        store->setBoxes(boxes);
    }
}

template<typename Kind> void writeDecksCache(benchmark::State &state)
{
    auto store = filledStore<Kind>();
    QByteArray bytes = values().decksCache;
    for (auto _ : state) {
        // Flips the first byte between a brace and a space, so each write differs from the one
        // before while the length stays the same. The change detaches this array from the shared
        // one in values(), which keeps its contents.
        bytes[0] = bytes[0] == '{' ? ' ' : '{';
        store->setDecksCache(bytes);
    }
}

// Registers one operation for the three stores under names such as loadBoxes/QSettings. Real time
// is used because a process waiting for the disk spends no CPU time, and that wait is part of the
// cost being compared.
#define EACH_STORE(operation)                                                                                \
    BENCHMARK(operation<SettingsStore>)                                                                      \
        ->Name(#operation "/QSettings")                                                                      \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseRealTime();                                                                                     \
    BENCHMARK(operation<JsonFileStore>)                                                                      \
        ->Name(#operation "/JsonFile")                                                                       \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseRealTime();                                                                                     \
    BENCHMARK(operation<PreferencesStore>)                                                                   \
        ->Name(#operation "/Preferences")                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseRealTime();

// Each line expands to three registrations, twelve in all, grouped by operation so that the stores
// stand next to each other in the results.
EACH_STORE(loadBoxes)
EACH_STORE(loadDecksCache)
EACH_STORE(writeBoxes)
EACH_STORE(writeDecksCache)

} // namespace
