#pragma once

#include "Error.h"
#include "LeitnerSync.h"
#include "Records.h"
#include "StudyProgress.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <functional>
#include <optional>

class Http;
struct HttpReply;
class Preferences;

// The one owner of the decks for the life of the process, and of study progress.
// Downloads decks.json, publishes its decks, keeps the last good download for offline use,
// and records every grade in the Leitner boxes. UI thread only.
class DeckStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(int deckCount READ deckCount NOTIFY decksChanged)
    Q_PROPERTY(QString offlineNotice READ offlineNotice NOTIFY offlineNoticeChanged)

public:
    using Clock = std::function<double()>; // seconds since 1970, with fractions

    static inline const QString cacheKey = QStringLiteral("decksCache");

    DeckStore(Preferences &preferences, Http &http, QUrl source = rawURL(), Clock clock = systemClock,
              QObject *parent = nullptr);
    ~DeckStore() override;

    // The raw file of decks.json on the branch "main" of the deck repository.
    static QUrl rawURL();
    static double systemClock();
    // Why a downloaded document did not read: the server's refusal when its status was one, else
    // the read error.
    static Error downloadError(const HttpReply &reply, const Error &readError);

    const QList<Deck> &decks() const { return m_decks; }
    // The first deck with that id (ids may repeat), or null.
    const Deck *deck(const QString &id) const;
    int deckCount() const { return int(m_decks.size()); }
    bool loading() const { return m_loading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    // The last refresh failure's message for as long as the decks shown did not come from a
    // download that read (so it stays while a new refresh runs); empty otherwise.
    const QString &offlineNotice() const { return m_offlineNotice; }

    // Never fails outward: a failure falls back to the cache and ends in errorMessage. The first
    // load publishes the cached decks at once, before the download replaces them.
    QCoro::Task<> load();
    // Starts a load without waiting for it (the refresh action).
    Q_INVOKABLE void refresh();

    qint64 box(const Deck &deck, const Card &card) const;
    // Every stored box, as stored now.
    const LeitnerSync::Boxes &boxes() const { return boxIndex().boxes; }
    void grade(const Deck &deck, const Card &card, bool got);
    int masteredCount(const Deck &deck) const;
    // One card's box and learned time, and putting both back exactly (for undo). Not a grade: the
    // sync hooks and "lastDeck" are left alone.
    StudyProgress::CardProgress progress(const Deck &deck, const Card &card) const;
    void restoreProgress(const Deck &deck, const Card &card, const StudyProgress::CardProgress &progress);

    LeitnerSync &sync() { return m_sync; }

Q_SIGNALS:
    void decksChanged();
    void loadingChanged();
    void errorMessageChanged();
    void offlineNoticeChanged();
    // Boxes or learned times changed: anything showing them should redraw.
    void progressChanged();

private:
    QCoro::Task<> writeCache(const QByteArray &bytes);
    void setDecks(QList<Deck> decks);
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void setOfflineNotice(const QString &notice);
    void applyGrade(const QString &key, qint64 box, std::optional<double> learnedAt);
    struct BoxIndex
    {
        quint64 revision = 0;
        LeitnerSync::Boxes boxes;
        QSet<QString> mastered; // the keys whose box counts as mastered
    };
    const BoxIndex &boxIndex() const;
    void adoptBoxes(LeitnerSync::Boxes boxes) const;

    Preferences &m_preferences;
    Http &m_http;
    QUrl m_source;
    Clock m_clock;
    LeitnerSync m_sync;

    QList<Deck> m_decks;
    bool m_loading = false;
    std::optional<QString> m_errorMessage;
    QString m_offlineNotice;
    bool m_started = false;    // a load has begun
    bool m_downloaded = false; // a download has read, so the cache no longer shows first

    // The decoded box map, kept while the stored value is unchanged so a grid of tiles reads it once.
    mutable std::optional<BoxIndex> m_boxIndex;
};
