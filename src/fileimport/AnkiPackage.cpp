#include "AnkiPackage.h"

#include "NoteText.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <memory>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace AnkiPackage {

namespace {

struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;
using ArchiveFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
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

// The collection's entry: the newer name first, as newer packages keep a stub under the old one.
Result<zip_int64_t> locateCollection(zip_t *archive)
{
    const zip_int64_t newer = zip_name_locate(archive, "collection.anki21", 0);
    if (newer >= 0)
        return newer;
    if (zip_name_locate(archive, "collection.anki21b", 0) >= 0)
        return Error::document(u"it is in the newest package format, which Quillet cannot read yet "
                               "(export it again with support for older versions)."_s);
    const zip_int64_t old = zip_name_locate(archive, "collection.anki2", 0);
    if (old >= 0)
        return old;
    return Error::document(u"it holds no collection (collection.anki2 or collection.anki21)."_s);
}

// Copies the entry to `out`, stopping once more than `limit` bytes have come out of it.
Result<void> unpack(zip_t *archive, zip_int64_t index, QFile &out, qint64 limit)
{
    ArchiveFile entry(zip_fopen_index(archive, zip_uint64_t(index), 0));
    if (!entry)
        return Error::document(
            u"its collection cannot be unpacked (%1)."_s.arg(QString::fromUtf8(zip_strerror(archive))));
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), chunk.data(), zip_uint64_t(chunk.size()));
        if (got < 0)
            return Error::document(u"it is damaged (%1)."_s.arg(
                QString::fromUtf8(zip_error_strerror(zip_file_get_error(entry.get())))));
        if (got == 0)
            return {};
        total += got;
        if (total > limit)
            return Error::document(
                u"its collection unpacks to more than %1 MB."_s.arg(limit / (1024 * 1024)));
        if (out.write(chunk.constData(), got) != got)
            return Error::storage(u"its collection could not be unpacked: %1"_s.arg(out.errorString()));
    }
}

QString lastPart(const QString &name, QStringView separator)
{
    return name.section(separator.toString(), -1).trimmed();
}

// The name of the deck holding the most cards; empty when the collection does not say.
QString mainDeckName(const QSqlDatabase &db)
{
    QSqlQuery busiest(db);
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
    QSqlQuery col(db);
    if (!col.exec(u"SELECT decks FROM col"_s) || !col.next())
        return {};
    const QJsonObject decks = QJsonDocument::fromJson(col.value(0).toByteArray()).object();
    return lastPart(decks.value(QString::number(id)).toObject().value(u"name"_s).toString(), u"::");
}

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
    notes.setForwardOnly(true);
    if (!notes.exec(u"SELECT flds FROM notes ORDER BY id"_s))
        return Error::document(u"its collection does not read (%1)."_s.arg(notes.lastError().text()));
    ImportedSet set;
    int pictures = 0;
    int sounds = 0;
    qsizetype incomplete = 0;
    while (notes.next()) {
        const QString fields = notes.value(0).toString();
        const QStringList sides = fields.split(u'\x1f');
        const NoteText front = NoteText::fromHtml(sides.value(0));
        const NoteText back = NoteText::fromHtml(sides.value(1));
        pictures += front.pictures + back.pictures;
        sounds += front.sounds + back.sounds;
        if (front.text.isEmpty() || back.text.isEmpty())
            ++incomplete;
        else
            set.cards.append(Card{front.text, back.text});
    }
    if (notes.lastError().isValid())
        return Error::document(u"its collection does not read (%1)."_s.arg(notes.lastError().text()));
    set.name = mainDeckName(db);
    if (pictures + sounds > 0)
        set.notes.append(leftOutMedia(pictures, sounds));
    if (incomplete > 0)
        set.notes.append(incompleteNote(incomplete, u"note"_s, u"notes"_s));
    return set;
}

Result<ImportedSet> openAndRead(const QString &file, const QString &connection)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
    db.setDatabaseName(file);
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
    const Result<zip_int64_t> index = locateCollection(archive->get());
    if (!index)
        return index.error();
    QTemporaryFile collection;
    if (!collection.open())
        return Error::storage(u"no temporary file for its collection: %1"_s.arg(collection.errorString()));
    if (const Result<void> unpacked = unpack(archive->get(), index.value(), collection, maxCollection);
        !unpacked)
        return unpacked.error();
    if (!collection.flush())
        return Error::storage(u"its collection could not be unpacked: %1"_s.arg(collection.errorString()));

    static int connections = 0;
    const QString connection = u"quillet-package-%1"_s.arg(++connections);
    Result<ImportedSet> set = openAndRead(collection.fileName(), connection);
    QSqlDatabase::removeDatabase(connection); // once no handle on it is left
    return set;
}

} // namespace AnkiPackage
