#pragma once

#include "DeckStore.h"
#include "ProgressStore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The home grid's rows: one per deck of the store, in store order. A new list from the store is
// applied in place (rows changed, moved, inserted, removed, decks matched by id), so the grid
// keeps its tiles and its scroll position across a refresh. The rows share the store's records
// (implicitly shared, nothing copied); no card reaches QML.
class DeckListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DeckStore *store READ store WRITE setStore NOTIFY storeChanged)
    // Where the mastered counts come from.
    Q_PROPERTY(ProgressStore *progress READ progress WRITE setProgress NOTIFY progressStoreChanged)

public:
    enum Role
    {
        DeckIdRole = Qt::UserRole + 1,
        NameRole,
        CardCountRole,
        MasteredCountRole,
        CaptionRole,
        // The name is written right to left (Arabic, Hebrew): the tile lays out that way.
        RightToLeftRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    DeckStore *store() const { return m_store; }
    void setStore(DeckStore *store);
    ProgressStore *progress() const { return m_progress; }
    void setProgress(ProgressStore *progress);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of the deck graded last, -1 when it is not one of them.
    Q_INVOKABLE int lastDeckRow() const;

    // "12 cards · 3 mastered", "1 card · 0 mastered"
    static QString caption(qsizetype cards, int mastered);

Q_SIGNALS:
    void storeChanged();
    void progressStoreChanged();

private:
    void follow(const QList<Deck> &decks);
    void updateRow(qsizetype row, const Deck &deck);
    void progressChanged();
    int masteredCount(const Deck &deck) const;

    QPointer<DeckStore> m_store;
    QPointer<ProgressStore> m_progress;
    QList<Deck> m_decks;
};
