#pragma once

#include "Error.h"
#include "Records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class Http;
struct HttpReply;
class Preferences;
class ProgressStore;

// The one owner of the decks for the life of the process. Downloads decks.json, publishes its
// decks and keeps the last good download for offline use. Loads may overlap (a refresh beside a
// save's reload): the one started last decides, and a superseded load publishes and caches
// nothing. UI thread only.
class DeckStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(int deckCount READ deckCount NOTIFY decksChanged)
    Q_PROPERTY(QString offlineNotice READ offlineNotice NOTIFY offlineNoticeChanged)

public:
    static inline const QString cacheKey = QStringLiteral("decksCache");
    // Kept between processes: the command line commits, the app's next refresh meets the raw host.
    static inline const QString replacedKey = QStringLiteral("decksReplaced");
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // How long after a commit a download of the revision it replaced counts as the raw host's stale copy.
    static constexpr std::chrono::minutes staleCopyWindow{10};

    DeckStore(Preferences &preferences, Http &http, QUrl source = rawURL(),
              Clock clock = std::chrono::system_clock::now, QObject *parent = nullptr);
    ~DeckStore() override;

    // The raw file of decks.json on the branch "main" of the deck repository.
    static QUrl rawURL();
    // The server's refusal, named by its status, when the status is outside 2xx (0, a reply not
    // over HTTP, is none).
    static std::optional<Error> statusError(const HttpReply &reply);

    const QList<Deck> &decks() const { return m_decks; }
    // The first deck with that id (ids may repeat), or null.
    const Deck *deck(const QString &id) const;
    int deckCount() const { return int(m_decks.size()); }
    // True from the start of a load until the last load started has ended.
    bool loading() const { return m_loading; }
    // The last load's failure, as errorMessage tells it, with its kind.
    const std::optional<Error> &failure() const { return m_failure; }
    std::optional<QString> errorMessage() const;
    QString errorMessageText() const { return errorMessage().value_or(QString()); }
    // While the decks shown are the saved copy because a refresh failed: that they are, and the
    // failure's message. It stays while a new refresh runs, until a download reads; empty when
    // nothing was saved to show.
    const QString &offlineNotice() const { return m_offlineNotice; }

    // Never fails outward: a failure falls back to the cache and ends in errorMessage. The first
    // load publishes the cached decks at once, before the download replaces them.
    QCoro::Task<> load();
    // Starts a load without waiting for it (the refresh action).
    Q_INVOKABLE void refresh();
    // Each document a load reads is read beside a decode of this store's boxes on another worker,
    // and its decks are published once both are done, so the first tiles show their mastered
    // counts without a decode on the UI thread.
    void publishWith(ProgressStore &progress);

    // After a commit of `document` (`bytes` as committed) that replaced the revision `replacedSha`:
    // publishes its decks and keeps the bytes as the offline copy. The raw host serves the file a
    // commit replaced for minutes afterwards, so until a download brings another document, and
    // for staleCopyWindow at most, a download of the replaced revision is not published, in this
    // process or another on the same preferences ("decksReplaced": its sha and until when).
    QCoro::Task<> publishCommitted(QByteArray bytes, DeckFile document, QString replacedSha);
    // The Git blob sha of a file's bytes, as the repository service names revisions.
    static QString blobSha(QByteArrayView bytes);

Q_SIGNALS:
    void decksChanged();
    void loadingChanged();
    void errorMessageChanged();
    void offlineNoticeChanged();

private:
    QCoro::Task<Result<void>> writeCache(const QByteArray &bytes);
    // The progress store's boxes decoded on a worker, when there is one to publish with.
    QCoro::Task<> boxesDecoded();
    // A read of the decks, ended once the boxes are decoded too.
    template<typename Read> QCoro::Task<Read> withBoxes(QCoro::Task<Read> reading);
    // The last good download, if it reads.
    QCoro::Task<std::optional<DeckFile>> readCache();
    void setDecks(QList<Deck> decks);
    void setLoading(bool loading);
    void setFailure(std::optional<Error> failure);
    void setOfflineNotice(const QString &notice);
    // A load started after this one has made its result stale.
    bool superseded(quint64 generation) const { return generation != m_generation; }
    void loadEnded();
    // Whether `body` is the revision the last commit replaced, as the raw host serves it for a while.
    QCoro::Task<bool> isStaleCopy(const QByteArray &body);

    Preferences &m_preferences;
    Http &m_http;
    QUrl m_source;
    Clock m_clock;
    QPointer<ProgressStore> m_progress;

    QList<Deck> m_decks;
    bool m_loading = false;
    std::optional<Error> m_failure;
    QString m_offlineNotice;
    bool m_started = false;    // a load has begun
    bool m_downloaded = false; // a download has read, so the cache no longer shows first
    quint64 m_generation = 0;  // of the load started last
    int m_running = 0;         // loads under way
};
