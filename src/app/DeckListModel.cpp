#include "DeckListModel.h"

#include "DeckStore.h"

using namespace Qt::StringLiterals;

void DeckListModel::setStore(DeckStore *store)
{
    if (m_store == store)
        return;
    beginResetModel();
    if (m_store)
        m_store->disconnect(this);
    m_store = store;
    if (m_store) {
        connect(m_store, &DeckStore::decksChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
        connect(m_store, &DeckStore::progressChanged, this, &DeckListModel::progressChanged);
    }
    endResetModel();
    Q_EMIT storeChanged();
}

void DeckListModel::progressChanged()
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {MasteredCountRole, CaptionRole});
}

int DeckListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_store ? 0 : m_store->deckCount();
}

QVariant DeckListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_store)
        return {};
    const Deck &deck = m_store->decks().at(index.row());
    switch (role) {
    case DeckIdRole:
        return deck.id;
    case Qt::DisplayRole:
    case NameRole:
        return deck.name;
    case CardCountRole:
        return int(deck.cards.size());
    case MasteredCountRole:
        return m_store->masteredCount(deck);
    case CaptionRole:
        return caption(deck.cards.size(), m_store->masteredCount(deck));
    }
    return {};
}

QHash<int, QByteArray> DeckListModel::roleNames() const
{
    return {{DeckIdRole, "deckId"},
            {NameRole, "name"},
            {CardCountRole, "cardCount"},
            {MasteredCountRole, "masteredCount"},
            {CaptionRole, "caption"}};
}

QString DeckListModel::caption(qsizetype cards, int mastered)
{
    return u"%1 cards \u00b7 %2 mastered"_s.arg(cards).arg(mastered);
}
