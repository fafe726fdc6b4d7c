#include "DeckStore.h"

#include "AppConfig.h"
#include "DeckDocument.h"
#include "Http.h"
#include "OffThread.h"
#include "Preferences.h"
#include "StudyProgress.h"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <utility>

using namespace Qt::StringLiterals;

DeckStore::DeckStore(Preferences &preferences, Http &http, QUrl source, Clock clock, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_http(http), m_source(std::move(source)),
      m_clock(std::move(clock))
{
    QPointer<DeckStore> self(this);
    m_sync.onSnapshot = [self](const LeitnerSync::Boxes &boxes, const LeitnerSync::LearnedTimes &learnedAt) {
        if (!self)
            return;
        StudyProgress::writeBoxes(self->m_preferences, boxes);
        StudyProgress::mergeLearnedAt(self->m_preferences, learnedAt);
        Q_EMIT self->progressChanged();
    };
    m_sync.onGrade = [self](const QString &key, qint64 box, std::optional<double> learnedAt) {
        if (self)
            self->applyGrade(key, box, learnedAt);
    };
}

DeckStore::~DeckStore() = default;

QUrl DeckStore::rawURL()
{
    static const QUrl url(AppConfig::rawHost() + u'/' + AppConfig::owner() + u'/' + AppConfig::repository +
                          u"/main/decks.json"_s);
    Q_ASSERT(url.isValid());
    return url;
}

double DeckStore::systemClock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

namespace {

// Off the UI thread: a document of 100,000 cards takes longer than several frames to decode.
QCoro::Task<Result<DeckFile>> readOffThread(QByteArray bytes)
{
    return offThread([bytes = std::move(bytes)] {
        Result<DeckFile> document = DeckDocument::read(bytes);
        // The next read on this worker is a whole load away.
        DeckDocument::releaseBuffers();
        return document;
    });
}

// The last good download, if it reads; read with a store of the worker's own.
QCoro::Task<std::optional<DeckFile>> readCacheOffThread(QString directory)
{
    return offThread([directory = std::move(directory)]() -> std::optional<DeckFile> {
        const std::optional<QByteArray> cached = Preferences(directory).data(DeckStore::cacheKey);
        if (!cached)
            return std::nullopt;
        Result<DeckFile> document = DeckDocument::read(*cached);
        DeckDocument::releaseBuffers();
        return document ? std::optional(std::move(document).value()) : std::nullopt;
    });
}

} // namespace

QCoro::Task<> DeckStore::load()
{
    setLoading(true);
    setErrorMessage(std::nullopt);

    HttpRequest request;
    request.url = m_source;
    request.timeout = std::chrono::seconds(60);
    request.cachePolicy = CachePolicy::ReloadIgnoringCache;
    QPointer<DeckStore> self(this);
    // Under way while the cache is read.
    QCoro::Task<Result<HttpReply>> sending = m_http.send(std::move(request));

    // On the first load the last good copy shows at once; the download replaces it when it arrives.
    bool cacheShown = false;
    if (!std::exchange(m_started, true)) {
        std::optional<DeckFile> cached = co_await readCacheOffThread(m_preferences.directory());
        if (!self)
            co_return;
        if (cached && !m_downloaded) {
            setDecks(std::move(cached->decks));
            cacheShown = true;
        }
    }

    const Result<HttpReply> reply = co_await std::move(sending);
    if (!self)
        co_return;

    // The status only names a failure: a document is taken whatever the status.
    std::optional<Error> failure;
    if (reply) {
        Result<DeckFile> document = co_await readOffThread(reply->body);
        if (!self)
            co_return;
        if (document) {
            m_downloaded = true;
            setDecks(std::move(document).value().decks);
            setOfflineNotice(QString());
            co_await writeCache(reply->body);
            if (!self)
                co_return;
        } else {
            failure = downloadError(reply.value(), document.error());
        }
    } else {
        failure = reply.error();
    }

    if (failure) {
        if (!cacheShown) {
            std::optional<DeckFile> cached = co_await readCacheOffThread(m_preferences.directory());
            if (!self)
                co_return;
            if (cached)
                setDecks(std::move(cached->decks));
        }
        const QString message = u"Couldn't refresh decks: "_s + failure->description();
        setErrorMessage(message);
        setOfflineNotice(message);
    }
    setLoading(false);
}

// Writing the cache of a large document takes longer than a frame, so the decks just published
// are drawn meanwhile; the load ends once it is written.
QCoro::Task<> DeckStore::writeCache(const QByteArray &bytes)
{
    return offThread(
        [directory = m_preferences.directory(), bytes] { Preferences(directory).setData(cacheKey, bytes); });
}

Error DeckStore::downloadError(const HttpReply &reply, const Error &readError)
{
    if (reply.status == 0 || (reply.status >= 200 && reply.status <= 299))
        return readError;
    // Named by its status, so a wrong owner or repository does not look like a broken file.
    QString answer = u"the server answered "_s + QString::number(reply.status);
    if (!reply.reasonPhrase.isEmpty())
        answer += u' ' + reply.reasonPhrase;
    return Error(answer);
}

void DeckStore::refresh()
{
    load();
}

void DeckStore::setDecks(QList<Deck> decks)
{
    m_decks = std::move(decks);
    Q_EMIT decksChanged();
}

void DeckStore::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void DeckStore::setOfflineNotice(const QString &notice)
{
    if (m_offlineNotice == notice)
        return;
    m_offlineNotice = notice;
    Q_EMIT offlineNoticeChanged();
}

void DeckStore::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

const DeckStore::BoxIndex &DeckStore::boxIndex() const
{
    const quint64 revision = m_preferences.revision(StudyProgress::boxesKey);
    if (!m_boxIndex || m_boxIndex->revision != revision)
        adoptBoxes(StudyProgress::readBoxes(m_preferences));
    return *m_boxIndex;
}

// Takes the box map as stored now, so a grade does not decode again what it just wrote.
void DeckStore::adoptBoxes(LeitnerSync::Boxes boxes) const
{
    QSet<QString> mastered = StudyProgress::masteredKeys(boxes);
    m_boxIndex =
        BoxIndex{m_preferences.revision(StudyProgress::boxesKey), std::move(boxes), std::move(mastered)};
}

qint64 DeckStore::box(const Deck &deck, const Card &card) const
{
    return boxIndex().boxes.value(StudyProgress::key(deck, card), StudyProgress::lowestBox);
}

void DeckStore::grade(const Deck &deck, const Card &card, bool got)
{
    const QString key = StudyProgress::key(deck, card);
    adoptBoxes(StudyProgress::writeAnswer(m_preferences, key, got));
    if (got)
        StudyProgress::writeLearnedAt(m_preferences, key, m_clock());
    m_preferences.set(StudyProgress::lastDeckKey, deck.id);
    Q_EMIT progressChanged();
}

void DeckStore::applyGrade(const QString &key, qint64 box, std::optional<double> learnedAt)
{
    adoptBoxes(StudyProgress::writeBox(m_preferences, key, box));
    if (learnedAt)
        StudyProgress::mergeLearnedAt(m_preferences, {{key, *learnedAt}});
    Q_EMIT progressChanged();
}

const Deck *DeckStore::deck(const QString &id) const
{
    const auto found =
        std::find_if(m_decks.cbegin(), m_decks.cend(), [&](const Deck &d) { return d.id == id; });
    return found == m_decks.cend() ? nullptr : &*found;
}

int DeckStore::masteredCount(const Deck &deck) const
{
    return StudyProgress::masteredCount(deck, boxIndex().mastered);
}

StudyProgress::CardProgress DeckStore::progress(const Deck &deck, const Card &card) const
{
    return StudyProgress::readCard(m_preferences, StudyProgress::key(deck, card));
}

void DeckStore::restoreProgress(const Deck &deck, const Card &card,
                                const StudyProgress::CardProgress &progress)
{
    StudyProgress::restoreCard(m_preferences, StudyProgress::key(deck, card), progress);
    Q_EMIT progressChanged();
}
