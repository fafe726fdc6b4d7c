#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// Anki packages for the tests, made with libzip and Qt's SQLite driver.
namespace PackageMaker {

struct Note
{
    QStringList fields;
    qint64 deck = 1;
};

enum class DeckTable
{
    Json,  // older collections: the decks as JSON in col.decks
    Table, // newer ones: a decks table, paths joined by 0x1f
};

// A collection file holding `notes` (one card each) and the decks named in `decks` (id, path).
QByteArray collection(const QList<Note> &notes, const QList<std::pair<qint64, QString>> &decks,
                      DeckTable layout = DeckTable::Json);

// `bytes` as one zstd frame, as the newest packages hold their collection.
QByteArray zstd(const QByteArray &bytes);

// Writes a zip of the named entries to `path`; false when libzip fails.
bool writeZip(const QString &path, const QList<std::pair<QString, QByteArray>> &entries);

} // namespace PackageMaker
