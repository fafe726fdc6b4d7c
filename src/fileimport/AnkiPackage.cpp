/*
 * Turns an Anki package into cards in stages: open the zip, choose the collection entry, unpack it
 * to a temporary file under a size cap, then query that file through SQLite. A stage that fails
 * ends the import with its error, worded as a fragment so that readCardFile can put the file's
 * name in front. Lifetimes nest: the archive outlives the entry read from it, and the temporary
 * file outlives the database connection opened on it.
 */
#include "AnkiPackage.h"

#include "NoteText.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <atomic>
#include <memory>
#include <zip.h>
#include <zstd.h>

using namespace Qt::StringLiterals;

namespace AnkiPackage {

namespace {

// The three deleters let unique_ptr close C handles on every return path. unique_ptr skips its
// deleter for a null pointer, so a failed open needs no cleanup. zip_discard closes without
// writing anything back, which suits an archive that is only read.
struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
struct ZstdCloser
{
    void operator()(ZSTD_DStream *stream) const { ZSTD_freeDStream(stream); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;
using ArchiveFile = std::unique_ptr<zip_file_t, ZipFileCloser>;
using ZstdStream = std::unique_ptr<ZSTD_DStream, ZstdCloser>;

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The message belongs to `error`, so it is copied into a QString before zip_error_fini
    // releases it.
    QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

Result<Archive> openArchive(const QString &path)
{
    int code = 0;
    Archive archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!archive)
        return Error::document(u"it is not a zip archive (%1)."_s.arg(zipErrorText(code)));
    return archive;
}

struct CollectionEntry
{
    zip_int64_t index;
    bool compressed; // zstd inside the zip's own compression
};

// The collection's entry, the newest name first: newer packages keep a stub under the old one.
Result<CollectionEntry> locateCollection(zip_t *archive)
{
    const zip_int64_t newest = zip_name_locate(archive, "collection.anki21b", 0);
    // Index 0 is a valid entry, so only a negative result means the name is absent.
    if (newest >= 0)
        return CollectionEntry{newest, true};
    for (const char *name : {"collection.anki21", "collection.anki2"}) {
        const zip_int64_t index = zip_name_locate(archive, name, 0);
        if (index >= 0)
            return CollectionEntry{index, false};
    }
    return Error::document(
        u"it holds no collection (collection.anki2, collection.anki21 or collection.anki21b)."_s);
}

// Writes to `out`, refusing once more than `limit` bytes have come: what a small zip unpacks to
// tells nothing about its size on disk.
class CappedWriter
{
public:
    CappedWriter(QFile &out, qint64 limit) : m_out(out), m_limit(limit) {}

    Result<void> write(const char *data, qint64 size)
    {
        // Counted before writing, so the chunk that crosses the limit never reaches the disk. A
        // total exactly equal to the limit still passes; with a limit of 1 << 30 the message says
        // 1024 MB.
        m_total += size;
        if (m_total > m_limit)
            return Error::document(
                u"its collection unpacks to more than %1 MB."_s.arg(m_limit / (1024 * 1024)));
        if (m_out.write(data, size) != size)
            return Error::storage(u"its collection could not be unpacked: %1"_s.arg(m_out.errorString()));
        return {};
    }

private:
    QFile &m_out;
    qint64 m_limit;
    qint64 m_total = 0;
};

// Decompresses zstd frames chunk by chunk; an empty chunk ends the input.
class ZstdInflater
{
public:
    ZstdInflater()
        : m_stream(ZSTD_createDStream()), m_output(qsizetype(ZSTD_DStreamOutSize()), Qt::Uninitialized)
    {
        ZSTD_initDStream(m_stream.get());
    }

    // One input chunk can expand to many output buffers. Each buffer goes through `out` before the
    // next is produced, so the size cap stops a highly compressed entry early instead of after the
    // whole chunk. Stream state carries over between calls, so a frame may span several chunks.
    Result<void> feed(const char *data, qsizetype size, CappedWriter &out)
    {
        ZSTD_inBuffer input{data, size_t(size), 0};
        // At the end only what a full output buffer held back is left to drain: asked again, a
        // finished stream would start waiting for another frame.
        bool more = size > 0 || m_outputFull;
        while (more) {
            ZSTD_outBuffer output{m_output.data(), size_t(m_output.size()), 0};
            m_pending = ZSTD_decompressStream(m_stream.get(), &output, &input);
            if (ZSTD_isError(m_pending))
                return Error::document(
                    u"it is damaged (%1)."_s.arg(QString::fromUtf8(ZSTD_getErrorName(m_pending))));
            if (const Result<void> written = out.write(m_output.constData(), qint64(output.pos)); !written)
                return written;
            m_outputFull = output.pos == output.size;
            more = input.pos < input.size || m_outputFull;
        }
        // ZSTD_decompressStream returned 0 if the last frame was complete and fully flushed. Any
        // other value when the input ends means that more of the frame was expected.
        if (size == 0 && m_pending != 0)
            return Error::document(u"it is damaged (its collection is cut short)."_s);
        return {};
    }

private:
    ZstdStream m_stream;
    QByteArray m_output;
    size_t m_pending = 0; // 0 once a frame is complete
    bool m_outputFull = false;
};

// Copies the entry to `out`, decompressing it when it is compressed with zstd.
Result<void> unpack(zip_t *archive, const CollectionEntry &collection, CappedWriter &out)
{
    ArchiveFile entry(zip_fopen_index(archive, zip_uint64_t(collection.index), 0));
    if (!entry)
        return Error::document(
            u"its collection cannot be unpacked (%1)."_s.arg(QString::fromUtf8(zip_strerror(archive))));
    std::optional<ZstdInflater> inflater;
    if (collection.compressed)
        inflater.emplace();
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        // zip_fread gives a negative number on failure and 0 at the end. The 0 is still passed on
        // below: it is the empty chunk that lets the inflater notice a truncated frame, while for
        // an uncompressed entry it writes nothing.
        const zip_int64_t got = zip_fread(entry.get(), chunk.data(), zip_uint64_t(chunk.size()));
        if (got < 0)
            return Error::document(u"it is damaged (%1)."_s.arg(
                QString::fromUtf8(zip_error_strerror(zip_file_get_error(entry.get())))));
        const Result<void> written =
            inflater ? inflater->feed(chunk.constData(), got, out) : out.write(chunk.constData(), got);
        if (!written || got == 0)
            return written;
    }
}

// The last component of a nested deck's path: "Languages::Spanish::Verbs" split at "::" gives
// "Verbs". A name without the separator comes back whole.
QString lastPart(const QString &name, QStringView separator)
{
    return name.section(separator.toString(), -1).trimmed();
}

// The name of the deck holding the most cards; empty when the collection does not say.
QString mainDeckName(const QSqlDatabase &db)
{
    QSqlQuery busiest(db);
    // Ties go to the lowest deck id, so the same package gives the same name each time. With five
    // cards each in decks 7 and 3, deck 3 is taken.
    if (!busiest.exec(u"SELECT did FROM cards GROUP BY did ORDER BY COUNT(*) DESC, did LIMIT 1"_s) ||
        !busiest.next())
        return {};
    const qint64 id = busiest.value(0).toLongLong();
    // Newer collections keep decks in a table, their path joined by 0x1f; older ones as JSON in
    // col.decks, keyed by the id, the path joined by "::".
    if (db.tables().contains(u"decks"_s)) {
        QSqlQuery deck(db);
        deck.prepare(u"SELECT name FROM decks WHERE id = ?"_s);
        deck.addBindValue(id);
        if (deck.exec() && deck.next())
            return lastPart(deck.value(0).toString(), u"\x1f");
    }
    // Also reached when the decks table exists but has no row for the id. Malformed JSON or an
    // unknown id yields an empty object, and so an empty name, not an error.
    QSqlQuery col(db);
    if (!col.exec(u"SELECT decks FROM col"_s) || !col.next())
        return {};
    const QJsonObject decks = QJsonDocument::fromJson(col.value(0).toByteArray()).object();
    return lastPart(decks.value(QString::number(id)).toObject().value(u"name"_s).toString(), u"::");
}

// Expects at least one count above zero, as readCollection checks; a kind with none is not
// mentioned. One picture and no sound gives "1 picture was left out", one of each gives "1 picture
// and 1 sound were left out".
QString leftOutMedia(int pictures, int sounds)
{
    QStringList parts;
    if (pictures > 0)
        parts.append(countOf(pictures, u"picture"_s, u"pictures"_s));
    if (sounds > 0)
        parts.append(countOf(sounds, u"sound"_s, u"sounds"_s));
    const bool one = parts.size() == 1 && pictures + sounds == 1;
    return parts.join(u" and "_s) + (one ? u" was left out"_s : u" were left out"_s);
}

Result<ImportedSet> readCollection(const QSqlDatabase &db)
{
    QSqlQuery notes(db);
    // Rows are visited once in order, so the query need not cache those already passed.
    notes.setForwardOnly(true);
    if (!notes.exec(u"SELECT flds FROM notes ORDER BY id"_s))
        return Error::document(u"its collection does not read (%1)."_s.arg(notes.lastError().text()));
    ImportedSet set;
    int pictures = 0;
    int sounds = 0;
    qsizetype incomplete = 0;
    while (notes.next()) {
        const QString fields = notes.value(0).toString();
        // A note's fields are stored in one column, joined by 0x1f. For a note with a single
        // field, value(1) below gives an empty string instead of reading out of range, and the
        // note counts as incomplete.
        const QStringList sides = fields.split(u'\x1f');
        const NoteText front = NoteText::fromHtml(sides.value(0));
        const NoteText back = NoteText::fromHtml(sides.value(1));
        // Counted before the check for empty sides: a note whose front is just a picture adds to
        // both the media count and the incomplete count.
        pictures += front.pictures + back.pictures;
        sounds += front.sounds + back.sounds;
        if (front.text.isEmpty() || back.text.isEmpty())
            ++incomplete;
        else
            set.cards.append(Card{front.text, back.text});
    }
    // next() returns false both at the end and on a failure, so the error has to be checked here,
    // or a damaged collection would pass for a shorter one.
    if (notes.lastError().isValid())
        return Error::document(u"its collection does not read (%1)."_s.arg(notes.lastError().text()));
    set.name = mainDeckName(db);
    if (pictures + sounds > 0)
        set.notes.append(leftOutMedia(pictures, sounds));
    if (incomplete > 0)
        set.notes.append(incompleteNote(incomplete, u"note"_s, u"notes"_s));
    return set;
}

// Kept apart from read() so that `db`, and the queries readCollection makes on it, are destroyed
// on return. removeDatabase must not run while any of them still exists.
Result<ImportedSet> openAndRead(const QString &file, const QString &connection)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
    db.setDatabaseName(file);
    // Read-only also keeps SQLite from creating a new database where the file is missing.
    db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
    if (!db.open())
        return Error::document(u"its collection does not open (%1)."_s.arg(db.lastError().text()));
    return readCollection(db);
}

} // namespace

Result<ImportedSet> read(const QString &path, qint64 maxCollection)
{
    const Result<Archive> archive = openArchive(path);
    if (!archive)
        return archive.error();
    const Result<CollectionEntry> entry = locateCollection(archive->get());
    if (!entry)
        return entry.error();
    QTemporaryFile collection;
    if (!collection.open())
        return Error::storage(u"no temporary file for its collection: %1"_s.arg(collection.errorString()));
    CappedWriter writer(collection, maxCollection);
    if (const Result<void> unpacked = unpack(archive->get(), entry.value(), writer); !unpacked)
        return unpacked.error();
    // QFile buffers its writes, and SQLite opens the file by name, so bytes still in the buffer
    // would be missing from what it reads.
    if (!collection.flush())
        return Error::storage(u"its collection could not be unpacked: %1"_s.arg(collection.errorString()));

    static std::atomic<int> connections = 0; // packages may be read on several threads
    // Connection names are shared by the whole process, and adding one that exists replaces the
    // earlier connection. The value of the atomic increment is used directly, so two threads
    // cannot get the same number.
    const QString connection = u"quillet-package-%1"_s.arg(++connections);
    Result<ImportedSet> set = openAndRead(collection.fileName(), connection);
    QSqlDatabase::removeDatabase(connection); // once no handle on it is left
    return set;
}

} // namespace AnkiPackage
