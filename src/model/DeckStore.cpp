#include "DeckStore.h"

#include "AppConfig.h"
#include "DeckDocument.h"
#include "Http.h"
#include "OffThread.h"
#include "Preferences.h"
#include "ProgressStore.h"

#include <QCborMap>
#include <QCryptographicHash>
#include <QHash>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <chrono>
#include <utility>

using namespace Qt::StringLiterals;

DeckStore::DeckStore(Preferences &preferences, Http &http, QUrl source, Clock clock, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_http(http), m_source(std::move(source)),
      m_clock(std::move(clock))
{}

DeckStore::~DeckStore() = default;

QUrl DeckStore::rawURL()
{
    static const QUrl url(AppConfig::rawHost() + u'/' + AppConfig::owner() + u'/' + AppConfig::repository +
                          u"/main/decks.json"_s);
    Q_ASSERT(url.isValid());
    return url;
}

namespace {

// Decks equal to ones shown (the same id, the same n-th of that id) become those records, so the
// screens comparing them find them equal at once, and a refresh that brings the same document
// frees next to nothing. Comparing the cards of a large document takes longer than a frame.
void shareUnchanged(DeckFile &document, const QList<Deck> &shown)
{
    QHash<std::pair<QString, int>, qsizetype> shownAt;
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < shown.size(); ++i)
        shownAt.insert({shown[i].id, seen[shown[i].id]++}, i);
    seen.clear();
    for (Deck &deck : document.decks) {
        const auto found = shownAt.constFind({deck.id, seen[deck.id]++});
        if (found != shownAt.cend() && shown[*found] == deck)
            deck = shown[*found];
    }
}

// Off the UI thread: a document of 100,000 cards takes longer than several frames to decode.
QCoro::Task<Result<DeckFile>> readOffThread(QByteArray bytes, QList<Deck> shown)
{
    return offThread([bytes = std::move(bytes), shown = std::move(shown)] {
        Result<DeckFile> document = DeckDocument::read(bytes);
        // The next read on this worker is a whole load away.
        DeckDocument::releaseBuffers();
        if (!document)
            return document;
        DeckFile read = std::move(document).value();
        shareUnchanged(read, shown);
        return Result<DeckFile>(std::move(read));
    });
}

// The last good download, if it reads; read with a store of the worker's own.
QCoro::Task<std::optional<DeckFile>> readCacheOffThread(QString directory, QList<Deck> shown)
{
    return offThread(
        [directory = std::move(directory), shown = std::move(shown)]() -> std::optional<DeckFile> {
            const std::optional<QByteArray> cached = Preferences(directory).data(DeckStore::cacheKey);
            if (!cached)
                return std::nullopt;
            Result<DeckFile> document = DeckDocument::read(*cached);
            DeckDocument::releaseBuffers();
            if (!document)
                return std::nullopt;
            DeckFile read = std::move(document).value();
            shareUnchanged(read, shown);
            return read;
        });
}

QCoro::Task<QString> blobShaOffThread(QByteArray bytes)
{
    return offThread([bytes = std::move(bytes)] { return DeckStore::blobSha(bytes); });
}

} // namespace

// The boxes are decoded on a worker while the document is read on another, so the decks are
// published with their counts.
template<typename Read> QCoro::Task<Read> DeckStore::withBoxes(QCoro::Task<Read> reading)
{
    QCoro::Task<> boxes = boxesDecoded();
    Read read = co_await std::move(reading);
    co_await std::move(boxes);
    co_return read;
}

QCoro::Task<std::optional<DeckFile>> DeckStore::readCache()
{
    return withBoxes(readCacheOffThread(m_preferences.directory(), m_decks));
}

QCoro::Task<> DeckStore::boxesDecoded()
{
    if (m_progress)
        co_await m_progress->prepare();
}

QCoro::Task<> DeckStore::load()
{
    const quint64 generation = ++m_generation;
    ++m_running;
    setLoading(true);
    setFailure(std::nullopt);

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
        // Named rather than awaited as a temporary, which GCC 12 may destroy twice in a coroutine.
        QCoro::Task<std::optional<DeckFile>> reading = readCache();
        std::optional<DeckFile> cached = co_await std::move(reading);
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

    // A refusal is a failed refresh even when its body reads as a document.
    std::optional<Error> failure;
    bool stale = false;
    if (reply && !statusError(reply.value())) {
        stale = co_await isStaleCopy(reply->body);
        if (!self)
            co_return;
    }
    if (!reply) {
        failure = reply.error();
    } else if (std::optional<Error> refused = statusError(reply.value())) {
        failure = std::move(refused);
    } else if (stale) {
        // What the decks are is already known from the commit.
        loadEnded();
        co_return;
    } else {
        QCoro::Task<Result<DeckFile>> reading = withBoxes(readOffThread(reply->body, m_decks));
        Result<DeckFile> document = co_await std::move(reading);
        if (!self)
            co_return;
        if (superseded(generation)) {
            loadEnded();
            co_return;
        }
        if (document) {
            m_downloaded = true;
            setDecks(std::move(document).value().decks);
            setOfflineNotice(QString());
            const Result<void> cached = co_await writeCache(reply->body);
            if (!self)
                co_return;
            if (!cached && !superseded(generation))
                setFailure(cached.error().prefixed(u"Couldn't keep the decks for offline use: "_s));
        } else {
            failure = document.error();
        }
    }

    if (failure && !superseded(generation)) {
        if (!cacheShown) {
            QCoro::Task<std::optional<DeckFile>> reading = readCache();
            std::optional<DeckFile> cached = co_await std::move(reading);
            if (!self)
                co_return;
            if (cached && !superseded(generation))
                setDecks(std::move(cached->decks));
        }
        if (!superseded(generation)) {
            setFailure(failure->prefixed(u"Couldn't refresh decks: "_s));
            // Without a saved copy there is nothing shown to speak of.
            setOfflineNotice(m_decks.isEmpty() ? QString()
                                               : u"Showing the decks saved on this computer. "_s +
                                                     m_failure->description());
        }
    }
    loadEnded();
}

void DeckStore::loadEnded()
{
    if (--m_running == 0)
        setLoading(false);
}

// Writing the cache of a large document takes longer than a frame, so the decks just published
// are drawn meanwhile; the load ends once it is written.
QCoro::Task<Result<void>> DeckStore::writeCache(const QByteArray &bytes)
{
    return offThread([directory = m_preferences.directory(), bytes] {
        return Preferences(directory).setData(cacheKey, bytes);
    });
}

std::optional<Error> DeckStore::statusError(const HttpReply &reply)
{
    if (reply.status == 0 || (reply.status >= 200 && reply.status <= 299))
        return std::nullopt;
    // Named by its status, so a wrong owner or repository does not look like a broken file.
    QString answer = u"the server answered "_s + QString::number(reply.status);
    if (!reply.reasonPhrase.isEmpty())
        answer += u' ' + reply.reasonPhrase;
    return Error::httpStatus(reply.status, answer);
}

QString DeckStore::blobSha(QByteArrayView bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData("blob " + QByteArray::number(bytes.size()) + '\0');
    hash.addData(bytes);
    return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<> DeckStore::publishCommitted(QByteArray bytes, DeckFile document, QString replacedSha)
{
    // A load under way brings a document older than this commit.
    const quint64 generation = ++m_generation;
    m_started = true;
    m_downloaded = true;
    setFailure(std::nullopt);
    setOfflineNotice(QString());
    setDecks(std::move(document.decks));
    QPointer<DeckStore> self(this);
    const Result<void> cached = co_await writeCache(bytes);
    if (!self)
        co_return;
    const qint64 until =
        std::chrono::duration_cast<std::chrono::seconds>((m_clock() + staleCopyWindow).time_since_epoch())
            .count();
    Result<void> marked =
        m_preferences.set(replacedKey, QCborMap{{u"sha"_s, replacedSha}, {u"until"_s, until}});
    if (!cached)
        marked = cached;
    if (!marked && !superseded(generation))
        setFailure(marked.error().prefixed(u"Couldn't keep the decks for offline use: "_s));
}

QCoro::Task<bool> DeckStore::isStaleCopy(const QByteArray &body)
{
    const std::optional<QCborMap> replaced = m_preferences.map(replacedKey);
    if (!replaced)
        co_return false;
    const QString staleSha = replaced->value(u"sha"_s).toString();
    const std::chrono::system_clock::time_point until{
        std::chrono::seconds(replaced->value(u"until"_s).toInteger())};
    QPointer<DeckStore> self(this);
    const QString sha = co_await blobShaOffThread(body);
    if (!self)
        co_return false;
    if (!staleSha.isEmpty() && sha == staleSha && m_clock() < until)
        co_return true;
    // Past the window, or another document: the raw host has caught up, or someone committed
    // since. A failure to forget it is harmless: the window ends anyway.
    if (m_preferences.map(replacedKey) == replaced)
        (void)m_preferences.remove(replacedKey);
    co_return false;
}

void DeckStore::refresh()
{
    load();
}

void DeckStore::publishWith(ProgressStore &progress)
{
    m_progress = &progress;
}

void DeckStore::setDecks(QList<Deck> decks)
{
    QList<Deck> replaced = std::exchange(m_decks, std::move(decks));
    Q_EMIT decksChanged();
    // Once the screens have let go of them, the records no longer shown are freed on a worker:
    // freeing 100,000 cards takes longer than several frames.
    QThreadPool::globalInstance()->start([replaced = std::move(replaced)] {});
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

std::optional<QString> DeckStore::errorMessage() const
{
    return m_failure ? std::optional(m_failure->description()) : std::nullopt;
}

void DeckStore::setFailure(std::optional<Error> failure)
{
    const std::optional<QString> before = errorMessage();
    m_failure = std::move(failure);
    if (errorMessage() == before)
        return;
    Q_EMIT errorMessageChanged();
}

const Deck *DeckStore::deck(const QString &id) const
{
    const auto found =
        std::find_if(m_decks.cbegin(), m_decks.cend(), [&](const Deck &d) { return d.id == id; });
    return found == m_decks.cend() ? nullptr : &*found;
}
