/*
 * Keeps a list model's rows in step with a deck store by turning the difference between the old
 * and new lists into row removals, insertions, moves and data changes. A store change, or a new
 * store, leads to follow(), which matches decks by id and occurrence. Mastered counts are not kept
 * in the rows: data() asks the progress store when a view reads them, so a progress change only
 * has to announce the affected roles.
 */
#include "DeckListModel.h"

#include "DeckStore.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Ids need not be unique: the n-th deck of an id matches the n-th deck of that id.
using RowKey = std::pair<QString, int>;

// Numbers repeated ids in list order, so keys are unique within one list: ids a, b, a give (a,0),
// (b,0), (a,1). follow() relies on that uniqueness.
QList<RowKey> keysOf(const QList<Deck> &decks)
{
    QHash<QString, int> seen;
    QList<RowKey> keys;
    keys.reserve(decks.size());
    for (const Deck &deck : decks)
        keys.append({deck.id, seen[deck.id]++});
    return keys;
}

} // namespace

void DeckListModel::setStore(DeckStore *store)
{
    if (m_store == store)
        return;
    // Drops the old store's connections to this model, so its later changes can't overwrite the
    // new store's rows.
    if (m_store)
        m_store->disconnect(this);
    m_store = store;
    if (m_store) {
        connect(m_store, &DeckStore::decksChanged, this, [this] { follow(m_store->decks()); });
    }
    // Without a store the list is empty, which removes the rows. They are already up to date when
    // storeChanged goes out.
    follow(m_store ? m_store->decks() : QList<Deck>());
    Q_EMIT storeChanged();
}

void DeckListModel::setProgress(ProgressStore *progress)
{
    if (m_progress == progress)
        return;
    if (m_progress)
        m_progress->disconnect(this);
    m_progress = progress;
    if (m_progress)
        connect(m_progress, &ProgressStore::progressChanged, this, &DeckListModel::progressChanged);
    // Called directly because the counts differ at once with another progress store, and fall to 0
    // without one.
    progressChanged();
    Q_EMIT progressStoreChanged();
}

int DeckListModel::masteredCount(const Deck &deck) const
{
    return m_progress ? m_progress->masteredCount(deck) : 0;
}

// Removals first, then each position of the new list in turn: kept, moved up from further down,
// or inserted. After the removals every row is wanted, so nothing is left over at the end.
void DeckListModel::follow(const QList<Deck> &decks)
{
    const QList<RowKey> wanted = keysOf(decks);
    const QSet<RowKey> wantedSet(wanted.cbegin(), wanted.cend());
    QList<RowKey> rows = keysOf(m_decks);

    // Going from the end keeps the indexes still to be visited valid while rows are removed.
    // Neighbouring unwanted rows go in one removal.
    for (qsizetype row = rows.size() - 1; row >= 0; --row) {
        if (wantedSet.contains(rows[row]))
            continue;
        qsizetype first = row;
        while (first > 0 && !wantedSet.contains(rows[first - 1]))
            --first;
        beginRemoveRows({}, int(first), int(row));
        rows.remove(first, row - first + 1);
        m_decks.remove(first, row - first + 1);
        endRemoveRows();
        row = first;
    }

    // Example: rows a, b, c and new list c, a, d. Removing b leaves a, c; c moves up to 0, a then
    // matches at 1, and d is inserted at 2.
    const QSet<RowKey> kept(rows.cbegin(), rows.cend());
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (i < rows.size() && rows[i] == wanted[i]) {
            updateRow(i, decks[i]);
            continue;
        }
        if (!kept.contains(wanted[i])) {
            // New decks arrive in runs (all of them on the first load): one insertion per run.
            qsizetype end = i + 1;
            while (end < wanted.size() && !kept.contains(wanted[end]))
                ++end;
            beginInsertRows({}, int(i), int(end - 1));
            rows.insert(i, end - i, RowKey());
            for (qsizetype row = i; row < end; ++row)
                rows[row] = wanted[row];
            m_decks.insert(i, end - i, Deck());
            std::copy(decks.cbegin() + i, decks.cbegin() + end, m_decks.begin() + i);
            endInsertRows();
            i = end - 1;
            continue;
        }
        // Rows before i already match the new list and keys are unique, so the wanted row lies
        // further down.
        const qsizetype from = rows.indexOf(wanted[i], i + 1);
        beginMoveRows({}, int(from), int(from), {}, int(i));
        rows.move(from, i);
        m_decks.move(from, i);
        endMoveRows();
        updateRow(i, decks[i]);
    }
    // The same records as the store's, shared rather than held twice.
    m_decks = decks;
}

void DeckListModel::updateRow(qsizetype row, const Deck &deck)
{
    // An unchanged deck emits nothing, so a refresh with equal records leaves the views alone.
    if (m_decks[row] == deck)
        return;
    m_decks[row] = deck;
    Q_EMIT dataChanged(index(int(row)), index(int(row)));
}

void DeckListModel::progressChanged()
{
    // An empty model has no first or last index to report.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {MasteredCountRole, CaptionRole});
}

int DeckListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_decks.size());
}

QVariant DeckListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Deck &deck = m_decks.at(index.row());
    switch (role) {
    case DeckIdRole:
        return deck.id;
    case Qt::DisplayRole:
    case NameRole:
        return deck.name;
    case CardCountRole:
        return int(deck.cards.size());
    case MasteredCountRole:
        return masteredCount(deck);
    case CaptionRole:
        return caption(deck.cards.size(), masteredCount(deck));
    case RightToLeftRole:
        return deck.name.isRightToLeft();
    }
    return {};
}

QHash<int, QByteArray> DeckListModel::roleNames() const
{
    return {{DeckIdRole, "deckId"},       {NameRole, "name"},
            {CardCountRole, "cardCount"}, {MasteredCountRole, "masteredCount"},
            {CaptionRole, "caption"},     {RightToLeftRole, "rightToLeft"}};
}

QString DeckListModel::caption(qsizetype cards, int mastered)
{
    return u"%1 %2 \u00b7 %3 mastered"_s.arg(cards).arg(cards == 1 ? u"card"_s : u"cards"_s).arg(mastered);
}

// With repeated ids the first matching row wins. No progress store and no last deck both give -1.
int DeckListModel::lastDeckRow() const
{
    const std::optional<QString> last = m_progress ? m_progress->lastDeck() : std::nullopt;
    if (!last)
        return -1;
    const auto found =
        std::find_if(m_decks.cbegin(), m_decks.cend(), [&](const Deck &deck) { return deck.id == *last; });
    return found == m_decks.cend() ? -1 : int(found - m_decks.cbegin());
}
