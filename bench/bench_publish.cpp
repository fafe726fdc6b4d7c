// One add-card save, as the editor and `quillet add-card` make it, against the local server run as
// its own process: the time of each step and the client's peak memory, for documents of about
// 100 KB, 1.1 MB (read through the blobs API) and 10 MB. Each size runs in a process of its own, so
// that the peak is that size's. Usage: bench_publish [BYTES]; without BYTES it runs all three.

#include "DeckChanges.h"
#include "DeckDocument.h"
#include "DeckStore.h"
#include "DocumentPublisher.h"
#include "GitHubService.h"
#include "Http.h"
#include "OffThread.h"
#include "Preferences.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

const QString token = u"bench-token"_s;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Decks of 100 cards of ordinary text until the document has about `bytes`.
QByteArray documentOf(qsizetype bytes)
{
    DeckFile document;
    const QString back = u"An answer of a few words, with “quotes” and an accent: café."_s;
    qsizetype size = 0;
    for (int d = 0; size < bytes; ++d) {
        Deck deck{u"deck-%1"_s.arg(d), u"Deck %1"_s.arg(d)};
        for (int c = 0; c < 100 && size < bytes; ++c) {
            deck.cards.append(
                Card{u"Question %1 of deck %2: what does this card ask about?"_s.arg(c).arg(d), back});
            size += 185;
        }
        document.decks.append(std::move(deck));
    }
    return DeckDocument::write(document);
}

QUrl startServer(QProcess &server, const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUILLET_DEVSERVER_TOKEN"_s, token);
    server.setProcessEnvironment(environment);
    server.start(QString::fromUtf8(QUILLET_DEVSERVER), {u"--port"_s, u"0"_s, u"--folder"_s, folder});
    if (!server.waitForStarted() || !server.waitForReadyRead())
        return {};
    const QByteArray line = server.readLine().trimmed();
    return QUrl(QString::fromUtf8(line.mid(QByteArrayView("listening on ").size())));
}

QCoro::Task<QByteArray> writeOffThread(std::shared_ptr<const DeckFile> document)
{
    return offThread([document = std::move(document)] { return DeckDocument::write(*document); });
}

// The publisher's steps one by one, so each is timed; the publisher itself runs them unbroken.
QCoro::Task<int> measure(qsizetype bytes)
{
    QTemporaryDir dir;
    const QByteArray original = documentOf(bytes);
    QFile file(dir.filePath(u"decks.json"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(original) != original.size())
        co_return 1;
    file.close();
    QProcess server;
    const QUrl origin = startServer(server, dir.path());
    if (origin.isEmpty())
        co_return 1;
    qputenv("QUILLET_GITHUB_TOKEN", token.toUtf8());

    QNetworkAccessManager network;
    Http http(network);
    Preferences preferences(dir.filePath(u"preferences"_s));
    DeckStore store(preferences, http,
                    QUrl(origin.toString() + u"/"_s + AppConfig::owner() + u"/quillet/main/decks.json"_s));
    GitHubService::Setup setup;
    setup.contentsURL =
        QUrl(origin.toString() + u"/repos/"_s + AppConfig::owner() + u"/quillet/contents/decks.json"_s);
    setup.toolLocations = {};
    setup.keychain = Keychain(u"com.vantrel.quillet.bench"_s);
    GitHubService github(http, setup);
    const double baseline = peakMegabytes();

    auto start = Clock::now();
    Result<FetchedDocument> fetched = co_await github.fetch();
    const double fetchMs = millisecondsSince(start);
    if (!fetched) {
        std::fprintf(stderr, "fetch: %s\n", qPrintable(fetched.error().description()));
        co_return 1;
    }
    start = Clock::now();
    auto document = std::make_shared<DeckFile>(std::move(fetched).value().file);
    const DocumentPublisher::Change change = DeckChanges::addCard(u"deck-0"_s, Card{u"New"_s, u"Card"_s});
    if (!change.apply(*document))
        co_return 1;
    const double changeMs = millisecondsSince(start);
    start = Clock::now();
    QByteArray written = co_await writeOffThread(document);
    const double writeMs = millisecondsSince(start);
    start = Clock::now();
    const Result<void> committed = co_await github.commitDocument(written, fetched->sha, change.message);
    const double commitMs = millisecondsSince(start);
    if (!committed) {
        std::fprintf(stderr, "commit: %s\n", qPrintable(committed.error().description()));
        co_return 1;
    }
    start = Clock::now();
    co_await store.publishCommitted(std::move(written), std::move(*document), fetched->sha);
    const double publishMs = millisecondsSince(start);
    start = Clock::now();
    co_await store.load();
    const double reloadMs = millisecondsSince(start);

    std::printf(
        "%9.2f MB  fetch %7.1f ms  change %5.1f ms  write %6.1f ms  commit %7.1f ms  publish %6.1f ms  "
        "reload %7.1f ms  peak %6.1f MB (%+.1f MB over the start)\n",
        double(original.size()) / 1e6, fetchMs, changeMs, writeMs, commitMs, publishMs, reloadMs,
        peakMegabytes(), peakMegabytes() - baseline);
    server.terminate();
    server.waitForFinished();
    co_return store.decks().first().cards.size() == 101 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1)
        return QCoro::waitFor(measure(arguments.at(1).toLongLong()));
    int status = 0;
    // 1.1 MB: past the 1 MiB above which the contents API leaves the file to the blobs API.
    for (const qsizetype bytes : {100'000, 1'100'000, 10'000'000}) {
        const int run = QProcess::execute(arguments.first(), {QString::number(bytes)});
        status = status != 0 ? status : run;
    }
    return status;
}
