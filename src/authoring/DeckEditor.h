#pragma once

#include "DeckStore.h"
#include "DocumentPublisher.h"
#include "ImageServices.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class GitHubService;
class ImageLoader;

// The card editor's model: adds one card to a deck of the store, or creates an empty deck, and
// publishes the change. Every field starts empty each time the screen opens; switching the mode
// keeps them all. A failed save keeps the fields, so the user can press Save again.
class DeckEditor : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY fieldsChanged)
    Q_PROPERTY(QString deckId READ deckId WRITE setDeckId NOTIFY fieldsChanged)
    Q_PROPERTY(QString front READ front WRITE setFront NOTIFY fieldsChanged)
    Q_PROPERTY(QString back READ back WRITE setBack NOTIFY fieldsChanged)
    Q_PROPERTY(QString imageURL READ imageURL WRITE setImageURL NOTIFY fieldsChanged)
    Q_PROPERTY(QString newDeckName READ newDeckName WRITE setNewDeckName NOTIFY fieldsChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY fieldsChanged)
    // The store's decks for the deck choice, in store order, and the chosen one's place (-1: none).
    Q_PROPERTY(QStringList deckNames READ deckNames NOTIFY decksChanged)
    Q_PROPERTY(int deckIndex READ deckIndex NOTIFY fieldsChanged)
    // The picture address the card is saved with; empty for none.
    Q_PROPERTY(QString pictureAddress READ pictureAddress NOTIFY fieldsChanged)
    // "Saving as " + that address when it differs from what was typed; empty otherwise.
    Q_PROPERTY(QString savingAs READ savingAs NOTIFY fieldsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The last save's outcome; empty before the first.
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    enum class Mode
    {
        AddCard,
        NewDeck,
    };
    Q_ENUM(Mode)

    // Made by QML: uses the root's store, repository service and image client.
    explicit DeckEditor(QObject *parent = nullptr);
    DeckEditor(DeckStore &store, GitHubService &github, const ImageLoader &images, QObject *parent = nullptr);
    ~DeckEditor() override;

    // A new deck's id made from its name: lower-cased, each plain space turned into "-", then only
    // letters, digits (any script) and "-" kept. Runs and ends of "-" stay; no uniqueness check.
    static QString newDeckId(const QString &name);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    const QString &deckId() const { return m_deckId; }
    void setDeckId(const QString &deckId);
    const QString &front() const { return m_front; }
    void setFront(const QString &front);
    const QString &back() const { return m_back; }
    void setBack(const QString &back);
    const QString &imageURL() const { return m_imageURL; }
    void setImageURL(const QString &imageURL);
    const QString &newDeckName() const { return m_newDeckName; }
    void setNewDeckName(const QString &name);

    // Texts are not trimmed for this: a field of spaces is filled.
    bool valid() const;
    QStringList deckNames() const;
    int deckIndex() const;
    QString pictureAddress() const;
    QString savingAs() const;
    bool busy() const { return m_busy; }
    const QString &status() const { return m_status; }

    // Chooses the store's deck at `position` for the new card.
    Q_INVOKABLE void chooseDeck(int position);
    // Publishes the change the fields describe, when they are valid and no save runs. A save goes
    // on to its end even when the screen closes meanwhile: a commit cut short would leave it
    // unknown whether the card was added.
    Q_INVOKABLE void save();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void fieldsChanged();
    void decksChanged();
    void busyChanged();
    void statusChanged();

private:
    void start();
    void chooseFirstDeckIfNone();
    std::optional<QString> normalisedPicture() const;
    ImageServices services() const;
    template<typename T> void setField(T &field, const T &value);
    QCoro::Task<> run(Mode mode, DocumentPublisher::Change change);
    void finishSave(Mode mode, const QString &status, bool saved);

    QPointer<DeckStore> m_store;
    QPointer<GitHubService> m_github;
    QPointer<const ImageLoader> m_images;
    // One for the screen's life: it remembers how the last save ended.
    std::unique_ptr<DocumentPublisher> m_publisher;
    Mode m_mode = Mode::AddCard;
    QString m_deckId;
    QString m_front;
    QString m_back;
    QString m_imageURL;
    QString m_newDeckName;
    bool m_busy = false;
    QString m_status;
};
