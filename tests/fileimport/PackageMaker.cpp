/*
 * Builds Anki packages in memory for tests: collection() has fill() write a temporary SQLite file
 * and returns its bytes, zstd() can compress them, and writeZip() stores them under entry names
 * the caller chooses. The three public functions don't call each other, so the caller decides
 * which collection formats end up side by side in one archive. A failure comes back as an empty
 * array or false, and a caller has to check for it.
 */
#include "PackageMaker.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <zip.h>
#include <zstd.h>

using namespace Qt::StringLiterals;

namespace PackageMaker {

namespace {

// Returns the outcome as well as logging a failure, so that fill() can chain statements with ||
// and stop at the first that fails.
bool run(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return true;
    qWarning("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
    return false;
}

// Needs an open database without these tables. It neither starts nor ends a transaction;
// collection() does both around it.
bool fill(QSqlDatabase &db, const QList<Note> &notes, const QList<std::pair<qint64, QString>> &decks,
          DeckTable layout)
{
    QSqlQuery query(db);
    QJsonObject deckJson;
    // JSON keys are strings, so deck 7 becomes "7": {"id": 7, "name": "Languages::Spanish"}.
    for (const auto &[id, path] : decks)
        deckJson.insert(QString::number(id), QJsonObject{{u"id"_s, id}, {u"name"_s, path}});
    // In the Table layout the column holds an empty object, so deck names can be found in the
    // decks table alone.
    const QString decksText = layout == DeckTable::Json
                                  ? QString::fromUtf8(QJsonDocument(deckJson).toJson(QJsonDocument::Compact))
                                  : u"{}"_s;
    if (!run(
            query,
            u"CREATE TABLE col (id INTEGER PRIMARY KEY, crt INTEGER, mod INTEGER, scm INTEGER, ver INTEGER, "
            "dty INTEGER, usn INTEGER, ls INTEGER, conf TEXT, models TEXT, decks TEXT, dconf TEXT, tags TEXT)"_s) ||
        !run(query,
             u"CREATE TABLE notes (id INTEGER PRIMARY KEY, guid TEXT, mid INTEGER, mod INTEGER, usn INTEGER, "
             "tags TEXT, flds TEXT, sfld TEXT, csum INTEGER, flags INTEGER, data TEXT)"_s) ||
        !run(query, u"CREATE TABLE cards (id INTEGER PRIMARY KEY, nid INTEGER, did INTEGER, ord INTEGER)"_s))
        return false;
    query.prepare(
        u"INSERT INTO col (id, ver, decks, models, conf, dconf, tags) VALUES (1, 11, ?, '{}', '{}', '{}', '{}')"_s);
    query.addBindValue(decksText);
    if (!query.exec())
        return false;
    if (layout == DeckTable::Table) {
        if (!run(query,
                 u"CREATE TABLE decks (id INTEGER PRIMARY KEY, name TEXT, mtime_secs INTEGER, usn INTEGER, "
                 "common BLOB, kind BLOB)"_s))
            return false;
        for (const auto &[id, path] : decks) {
            query.prepare(u"INSERT INTO decks (id, name) VALUES (?, ?)"_s);
            query.addBindValue(id);
            // Callers write "::" in both layouts; here "Languages::Spanish" is stored with 0x1f in
            // its place. replace() changes the string itself, hence the copy of the const path.
            query.addBindValue(QString(path).replace(u"::"_s, u"\x1f"_s));
            if (!query.exec())
                return false;
        }
    }
    // The number serves as note id, as guid and as the card's nid. Counting up from 1000 keeps it
    // unique and in the order of the list.
    qint64 id = 1000;
    for (const Note &note : notes) {
        query.prepare(u"INSERT INTO notes (id, guid, mid, flds, sfld) VALUES (?, ?, 1, ?, '')"_s);
        query.addBindValue(id);
        query.addBindValue(QString::number(id));
        // All fields share one column, so a field must not contain 0x1f itself.
        query.addBindValue(note.fields.join(u'\x1f'));
        if (!query.exec())
            return false;
        query.prepare(u"INSERT INTO cards (nid, did, ord) VALUES (?, ?, 0)"_s);
        query.addBindValue(id);
        query.addBindValue(note.deck);
        if (!query.exec())
            return false;
        ++id;
    }
    return true;
}

} // namespace

QByteArray collection(const QList<Note> &notes, const QList<std::pair<qint64, QString>> &decks,
                      DeckTable layout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"collection"_s);
    const QString connection = u"package-maker"_s;
    bool filled = false;
    {
        // The handle has to go out of scope before removeDatabase() below, or Qt warns that the
        // connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(path);
        // One transaction, so thousands of notes take no thousands of disk syncs.
        filled = db.open() && db.transaction() && fill(db, notes, decks, layout) && db.commit();
    }
    // Frees the connection name for the next call, which adds it again.
    QSqlDatabase::removeDatabase(connection);
    QFile file(path);
    if (!filled || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray zstd(const QByteArray &bytes)
{
    // The bound is the largest size compression can need; the unused rest is cut off afterwards.
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(bytes.size()))), Qt::Uninitialized);
    const size_t size =
        ZSTD_compress(out.data(), size_t(out.size()), bytes.constData(), size_t(bytes.size()), 3);
    // zstd reports errors through the returned size, so this test must come before the size is
    // used.
    if (ZSTD_isError(size))
        return {};
    out.truncate(qsizetype(size));
    return out;
}

bool writeZip(const QString &path, const QList<std::pair<QString, QByteArray>> &entries)
{
    int code = 0;
    // Truncating drops the entries of an archive already at this path, so tests can reuse a file
    // name.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const auto &[name, bytes] : entries) {
        // libzip reads the bytes when the archive closes; `entries` outlives that.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // The archive owns the source once zip_file_add() succeeds; until then it must be freed
        // here. An index of 0 is a success, hence the comparison with less than 0.
        if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // libzip writes the archive on closing, so a full disk or an unwritable path can show up here.
    return zip_close(archive) == 0;
}

} // namespace PackageMaker
