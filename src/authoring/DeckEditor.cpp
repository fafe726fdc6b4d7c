/*
 * Holds the fields of the card and new-deck forms and publishes them as a change of the deck
 * document. Its services come through the constructor or, for an object made by QML, from the root
 * in componentComplete; both ways lead to start(), which must run before save() does anything. A
 * save turns the fields into a DeckChanges edit, awaits the publisher in run() and ends in
 * finishSave(), with the busy flag keeping a second save out meanwhile.
 */
#include "DeckEditor.h"

#include "DeckChanges.h"
#include "DocumentPublisher.h"
#include "GitHubService.h"
#include "ImageLoader.h"
#include "ImageURL.h"
#include "RootInstance.h"

#include <QCoro/QCoroTask>
#include <QQmlEngine>
#include <algorithm>

using namespace Qt::StringLiterals;

DeckEditor::DeckEditor(QObject *parent) : QObject(parent) {}

DeckEditor::DeckEditor(DeckStore &store, GitHubService &github, const ImageLoader &images, QObject *parent)
    : QObject(parent), m_store(&store), m_github(&github), m_images(&images)
{
    start();
}

DeckEditor::~DeckEditor() = default;

QString DeckEditor::newDeckId(const QString &name)
{
    QString id;
    // Works on the lower-cased name: "C++ Basics 2" gives "c-basics-2", the plus signs being
    // dropped. Each space gives its own hyphen, so two in a row give two.
    for (const QChar c : name.toLower()) {
        if (c == u' ')
            id += u'-';
        else if (c.isLetterOrNumber() || c == u'-')
            id += c;
    }
    return id;
}

void DeckEditor::componentComplete()
{
    const QQmlEngine *engine = qmlEngine(this);
    // Only what the constructor did not supply is looked up.
    if (!m_store)
        m_store = RootInstance::of<DeckStore>(engine);
    if (!m_github)
        m_github = RootInstance::of<GitHubService>(engine);
    if (!m_images)
        m_images = RootInstance::of<ImageLoader>(engine);
    start();
}

void DeckEditor::start()
{
    if (!m_store || !m_github)
        return;
    m_publisher = std::make_unique<DocumentPublisher>(*m_github, *m_store);
    // Decks that arrive after the screen opened fill an empty deck choice too.
    connect(m_store, &DeckStore::decksChanged, this, [this] {
        // Sent before a deck is chosen, so the list of names is current when the choice changes.
        Q_EMIT decksChanged();
        chooseFirstDeckIfNone();
        // Sent even when the choice stays: the same id may now stand at another position, which
        // changes deckIndex().
        Q_EMIT fieldsChanged();
    });
    // Bindings made before the root's objects were found have read no decks.
    Q_EMIT decksChanged();
    chooseFirstDeckIfNone();
    Q_EMIT fieldsChanged();
}

void DeckEditor::chooseFirstDeckIfNone()
{
    if (m_deckId.isEmpty() && m_store && !m_store->decks().isEmpty())
        setDeckId(m_store->decks().constFirst().id);
}

// Shared by the setters. An equal value emits nothing, so a field bound both ways does not loop.
template<typename T> void DeckEditor::setField(T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT fieldsChanged();
}

void DeckEditor::setMode(Mode mode)
{
    setField(m_mode, mode);
}
void DeckEditor::setDeckId(const QString &deckId)
{
    setField(m_deckId, deckId);
}
void DeckEditor::setFront(const QString &front)
{
    setField(m_front, front);
}
void DeckEditor::setBack(const QString &back)
{
    setField(m_back, back);
}
void DeckEditor::setImageURL(const QString &imageURL)
{
    setField(m_imageURL, imageURL);
}
void DeckEditor::setNewDeckName(const QString &name)
{
    setField(m_newDeckName, name);
}

bool DeckEditor::valid() const
{
    if (m_mode == Mode::NewDeck)
        return !m_newDeckName.isEmpty();
    // The picture is optional and so is not checked.
    return !m_front.isEmpty() && !m_back.isEmpty() && !m_deckId.isEmpty();
}

QStringList DeckEditor::deckNames() const
{
    QStringList names;
    if (m_store) {
        for (const Deck &deck : m_store->decks())
            names.append(deck.name);
    }
    return names;
}

// The position of the chosen id in the store, matching the order of deckNames(). It is -1 when the
// store no longer has that id; with repeated ids the first counts, the same deck addCard appends
// to.
int DeckEditor::deckIndex() const
{
    if (!m_store)
        return -1;
    const QList<Deck> &decks = m_store->decks();
    const auto found =
        std::find_if(decks.cbegin(), decks.cend(), [&](const Deck &deck) { return deck.id == m_deckId; });
    return found == decks.cend() ? -1 : int(found - decks.cbegin());
}

void DeckEditor::chooseDeck(int position)
{
    // Positions outside the list, such as the -1 of an empty selection, leave the choice as it is.
    if (m_store && position >= 0 && position < m_store->decks().size())
        setDeckId(m_store->decks().at(position).id);
}

std::optional<QString> DeckEditor::normalisedPicture() const
{
    return ImageURL::normalize(m_imageURL, services());
}

ImageServices DeckEditor::services() const
{
    // Without an image loader the configured services stand in, so the preview and the save still
    // normalise by the same rules.
    return m_images ? m_images->services() : ImageServices::configured();
}

QString DeckEditor::pictureAddress() const
{
    return normalisedPicture().value_or(QString());
}

QString DeckEditor::savingAs() const
{
    const std::optional<QString> address = normalisedPicture();
    // Nothing to announce when no address results, or when the typed one is kept apart from
    // surrounding spaces.
    if (!address || *address == m_imageURL.trimmed())
        return {};
    return u"Saving as "_s + *address;
}

void DeckEditor::save()
{
    if (m_busy || !valid() || !m_publisher)
        return;
    // Set before run() starts, since a coroutine runs at once up to its first suspension. The edit
    // is built from the fields as they are now, so later typing does not alter it.
    m_busy = true;
    Q_EMIT busyChanged();
    run(m_mode,
        m_mode == Mode::NewDeck
            ? DeckChanges::newDeck(m_newDeckName)
            : DeckChanges::addCard(m_deckId, DeckChanges::card(m_front, m_back, m_imageURL, services())));
}

// The publish goes on when the screen goes first; only what it shows is left undone.
QCoro::Task<> DeckEditor::run(Mode mode, DocumentPublisher::Change change)
{
    // Lives in the coroutine's frame, so after the wait it can tell whether the editor still
    // exists; no member may be touched there without asking it.
    const QPointer<DeckEditor> self(this);
    const Result<QString> saved = co_await m_publisher->publish(std::move(change));
    if (self)
        self->finishSave(mode, saved ? saved.value() : saved.error().description(), saved.ok());
}

void DeckEditor::finishSave(Mode mode, const QString &status, bool saved)
{
    // A failed save keeps the fields for another try. A good one empties those of the mode that
    // was saved, even if the mode has been switched since, and leaves the deck choice for the next
    // card.
    if (saved) {
        if (mode == Mode::NewDeck) {
            setNewDeckName(QString());
        } else {
            setFront(QString());
            setBack(QString());
            setImageURL(QString());
        }
    }
    m_status = status;
    Q_EMIT statusChanged();
    // Cleared last, so a handler of the signals above that calls save() is still turned away.
    m_busy = false;
    Q_EMIT busyChanged();
}
