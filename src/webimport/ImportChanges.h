#pragma once

#include "DocumentPublisher.h"
#include "Records.h"

#include <QList>
#include <QString>

// Saving an imported set of cards as the deck of a name: a new deck when the document has no deck
// of its id, else the cards whose fronts the deck lacks appended to it. The commit message and the
// text shown after it depend on the document the save starts from.
class ImportChanges
{
public:
    // `name` as the user typed it; `source` the page's host, or "the web".
    ImportChanges(const QString &name, QList<Card> cards, QString source);

    // The name without the spaces and tabs at its ends.
    static QString trimmed(const QString &name);
    // The deck id of a name: trimmed, then made an id as a new deck's is.
    static QString slug(const QString &name);

    const QString &deckId() const { return m_id; }
    // What saving into `document` commits and, once committed, says.
    QString commitMessage(const DeckFile &document) const;
    QString savedText(const DeckFile &document) const;
    void applyTo(DeckFile &document) const;

    // The save of these cards as the publisher runs it, worded for the document it is fetched as.
    DocumentPublisher::Change change() const;

private:
    // The first deck of the id, or null.
    static const Deck *existing(const DeckFile &document, const QString &id);
    QList<Card> freshCards(const Deck &deck) const;

    QString m_name;
    QString m_id;
    QList<Card> m_cards;
    QString m_source;
};
