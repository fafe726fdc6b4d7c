#pragma once

#include "DeckStore.h"
#include "GitHubService.h"
#include "ImportEngine.h"
#include "ImportedSet.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class DocumentPublisher;

// The import screen's state: the link, the engine that reads the page, or a flashcard file picked
// or dropped instead, the preview of what the last of them found, the deck name (taken from the
// page or file title while the field is empty) and the save, which
// adds a new deck or merges into the deck of the same id, commits, and waits for the store to
// reload before it ends. The store and the repository client come from the screen.
class ImportScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DeckStore *store READ store WRITE setStore NOTIFY servicesChanged)
    Q_PROPERTY(GitHubService *github READ github WRITE setGithub NOTIFY servicesChanged)
    Q_PROPERTY(ImportEngine *engine READ engine CONSTANT)
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY linkChanged)
    Q_PROPERTY(QString deckName READ deckName WRITE setDeckName NOTIFY deckNameChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString saved READ saved NOTIFY savedChanged)
    Q_PROPERTY(bool canFetch READ canFetch NOTIFY canFetchChanged)
    Q_PROPERTY(QString fetchLabel READ fetchLabel NOTIFY canFetchChanged)
    Q_PROPERTY(QString fileStatus READ fileStatus NOTIFY fileStatusChanged)
    Q_PROPERTY(bool readingFile READ readingFile NOTIFY readingFileChanged)
    Q_PROPERTY(QString filePatterns READ filePatterns CONSTANT)
    Q_PROPERTY(bool hasCards READ hasCards NOTIFY resultChanged)
    Q_PROPERTY(QString cardsHeading READ cardsHeading NOTIFY resultChanged)
    Q_PROPERTY(QVariantList preview READ preview NOTIFY resultChanged)
    Q_PROPERTY(QString moreText READ moreText NOTIFY resultChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY busyChanged)

public:
    static constexpr int previewSize = 6;

    explicit ImportScreen(QObject *parent = nullptr);
    ~ImportScreen() override;

    // The deck id of a deck name.
    static QString slug(const QString &name);
    // The host of `link` as typed, or "the web" when it has none.
    static QString sourceLabel(const QString &link);

    DeckStore *store() const { return m_store; }
    void setStore(DeckStore *store);
    GitHubService *github() const { return m_github; }
    void setGithub(GitHubService *github);
    ImportEngine *engine() { return &m_engine; }

    const QString &link() const { return m_link; }
    void setLink(const QString &link);
    const QString &deckName() const { return m_deckName; }
    void setDeckName(const QString &name);
    bool busy() const { return m_busy; }
    // The outcome of the last save; empty before the first.
    const QString &saved() const { return m_saved; }

    bool canFetch() const;
    QString fetchLabel() const;
    // Why the last file gave no cards, or what its reading left out.
    const QString &fileStatus() const { return m_fileStatus; }
    // A file is being read, off the UI thread.
    bool readingFile() const { return m_readingFile; }
    static QString filePatterns();
    bool hasCards() const { return cards() != nullptr; }
    QString cardsHeading() const;
    QVariantList preview() const;
    QString moreText() const;
    bool canSave() const;
    QString saveLabel() const;

    // Loads the page of the link (Return in the field, or the button).
    Q_INVOKABLE void fetch();
    // Reads the cards of a flashcard file (picked in the file dialog, or dropped on the sheet);
    // a file opened while another is read wins.
    Q_INVOKABLE void openFile(const QUrl &file);
    // Saves the engine's cards as the named deck; nothing while a save runs or without cards.
    Q_INVOKABLE void save();
    // The same, awaited.
    QCoro::Task<> saveCards();

Q_SIGNALS:
    void servicesChanged();
    void linkChanged();
    void deckNameChanged();
    void busyChanged();
    void savedChanged();
    void canFetchChanged();
    void resultChanged();
    void canSaveChanged();
    void fileStatusChanged();
    void readingFileChanged();

private:
    // The cards of the file or the page read last; none before either gave cards.
    const QList<Card> *cards() const;
    void takeTitle(const QString &title);
    void setFileStatus(const QString &text);
    void setReadingFile(bool reading);
    QCoro::Task<> readFile(QUrl file);
    void setBusy(bool busy);
    void setSaved(const QString &text);

    QPointer<DeckStore> m_store;
    QPointer<GitHubService> m_github;
    ImportEngine m_engine;
    // Made with the services; kept for the screen's life, since it remembers how its last save ended.
    std::unique_ptr<DocumentPublisher> m_publisher;
    QString m_link;
    // The file read last, while no page has given cards since; and its name, the save's source.
    std::optional<ImportedSet> m_file;
    QString m_fileName;
    QString m_fileStatus;
    bool m_readingFile = false;
    quint64 m_fileReads = 0; // which read is the latest
    QString m_deckName;
    bool m_busy = false;
    QString m_saved;
};
