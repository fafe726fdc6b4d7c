/*
 * Checks where GitHubService finds its access token and how it fetches and commits the deck
 * document, with no GUI. init() writes the document, starts a RepositoryServer over its folder and
 * puts the token the server accepts into the environment; makeService() then builds a client aimed
 * at that server, with shell scripts in place of the command-line tool. A test changes one
 * condition, calls the service and compares the result with what the server recorded. The scripts
 * of a test append to one shared file, which runs() reads back to count them. The credential item
 * is shared by the tests too, so cleanup() empties it.
 */
#include "Awaited.h"
#include "DeckDocument.h"
#include "GitHubService.h"
#include "Http.h"
#include "Keychain.h"
#include "RepositoryServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <future>
#include <memory>

using namespace Qt::StringLiterals;
using ContentsReply = RepositoryServer::ContentsReply;

// Lets both enums serve as column types in the data tables.
Q_DECLARE_METATYPE(ContentsReply)
Q_DECLARE_METATYPE(Error::Kind)

namespace {

const QString serverToken = u"test-token"_s;
// Laid out byte for byte as DeckDocument::write() produces it. Tests compare the written form of a
// fetched document with these bytes, so a change of indentation or of the final line break here
// would fail them.
const QByteArray document = "{\n  \"decks\": [\n    {\n      \"id\": \"moons\",\n      \"name\": \"Moons\",\n"
                            "      \"cards\": [\n        {\n          \"front\": \"Triton\",\n"
                            "          \"back\": \"Neptune\"\n        }\n      ]\n    }\n  ]\n}\n";

// True only when every byte was accepted. The file is closed on return, so a script written here
// can be started straight away.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A stand-in for the command-line tool: records each run in `runs`, prints `output`, exits `code`.
// An empty `output` with code -1 never exits.
void writeTool(const QString &path, const QString &runs, const QByteArray &output, int code)
{
    // With exec the sleep takes the shell's place, so ending the tool's process leaves no child
    // behind. The printf format adds no line break and leaves escapes in the output alone; the
    // output is put between single quotes and therefore must not contain one.
    const QByteArray body = code < 0
                                ? "exec sleep 60\n"
                                : "printf '%s' '" + output + "'\nexit " + QByteArray::number(code) + '\n';
    // The run is recorded before the body starts, so a tool that hangs is counted as well. Each
    // run adds one line holding its arguments.
    QVERIFY(writeFile(path, "#!/bin/sh\necho \"$*\" >> '" + runs.toUtf8() + "'\n" + body));
    // A file written by writeFile() is not executable by itself.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

// A service keeps the outcome of its command-line lookup for as long as it lives, so a test that
// needs a fresh lookup has to make a new service.
class GitHubServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void toolRules_data();
    void toolRules();
    void toolRunsOncePerServiceEvenForTwoThreads();
    void tokenSourcesInOrder();
    void configuredToken_data();
    void configuredToken();
    void lookupStartedFromTheScreenReportsWhenItEnds();

    void fetchSendsExactlyTheTwoHeaders();
    void fetchFailures_data();
    void fetchFailures();
    void largeFileIsReadThroughTheBlob();
    void commitBodyAndStatus();
    void commitRefusals_data();
    void commitRefusals();
    void noTokenSendsNothing();
    void tokenGoesOnlyOverHttpsOrLoopback();

private:
    // Without an argument the service has no tool to run, which leaves the credential item and the
    // configured token.
    std::unique_ptr<GitHubService> makeService(QStringList tools = {});
    // init() creates the folders for 1 and 2; toolRules() makes the one for 0 itself.
    QString toolPath(int i) const { return m_dir->filePath(u"bin%1/gh"_s.arg(i)); }
    QStringList runs() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RepositoryServer> m_server;
    // Must stay above m_http, which is built from it and destroyed before it.
    QNetworkAccessManager m_network;
    Http m_http{m_network};
    // The random part gives each run an item of its own, away from other runs and from the
    // application's real one.
    Keychain m_keychain{u"com.vantrel.quillet.test."_s + QUuid::createUuid().toString(QUuid::WithoutBraces)};
};

void GitHubServiceTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // writeFile() does not create folders, so these must exist before a test puts a tool there.
    QVERIFY(QDir(m_dir->path()).mkpath(u"bin1"_s));
    QVERIFY(QDir(m_dir->path()).mkpath(u"bin2"_s));
    QVERIFY(writeFile(m_dir->filePath(u"decks.json"_s), document));
    m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_dir->path());
    m_server->setAccessToken(serverToken);
    QVERIFY(m_server->listen());
    qputenv("QUILLET_GITHUB_TOKEN", serverToken.toUtf8());
}

void GitHubServiceTest::cleanup()
{
    qunsetenv("QUILLET_GITHUB_TOKEN");
    // An empty token counts as none, so nothing saved by this test reaches the next one.
    QVERIFY(awaited(m_keychain.saveToken(QString())));
    m_server.reset();
    m_dir.reset();
}

std::unique_ptr<GitHubService> GitHubServiceTest::makeService(QStringList tools)
{
    GitHubService::Setup setup;
    setup.contentsURL = m_server->contentsUrl();
    setup.toolLocations = std::move(tools);
    // Comes back as the last argument of the recorded command line, where toolRules() checks it.
    setup.toolHostName = u"github.example"_s;
    // Short, so that the hanging tool costs little time, yet longer than the 0.2 and 0.3 seconds
    // that other tests' scripts sleep. Lowering it below those would make their lookups fail.
    setup.toolTimeLimit = std::chrono::milliseconds(500);
    setup.keychain = m_keychain;
    return std::make_unique<GitHubService>(m_http, std::move(setup));
}

// No file means that no tool has run, so the list is empty. Skipping empty parts drops the piece
// after the last line break, and the size equals the number of runs.
QStringList GitHubServiceTest::runs() const
{
    QFile file(m_dir->filePath(u"runs"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void GitHubServiceTest::toolRules_data()
{
    QTest::addColumn<QByteArray>("firstOutput"); // "missing": no file at the first location
    QTest::addColumn<int>("firstCode");
    QTest::addColumn<QByteArray>("secondOutput");
    QTest::addColumn<int>("secondCode");
    QTest::addColumn<QString>("expected"); // empty: no token
    QTest::addColumn<int>("expectedRuns");

    // The exit code decides before the output does: the first tool prints a word but exits with 1,
    // so the second is asked, giving two runs.
    QTest::newRow("first exits 1, second gives") << "ignored"_ba << 1 << "second"_ba << 0 << u"second"_s << 2;
    QTest::newRow("first wins") << "first"_ba << 0 << "second"_ba << 0 << u"first"_s << 1;
    // A location without a file is passed over and adds no run.
    QTest::newRow("missing first") << "missing"_ba << 0 << "second"_ba << 0 << u"second"_s << 1;
    QTest::newRow("trailing line break") << "tok\n"_ba << 0 << ""_ba << 1 << u"tok"_s << 1;
    QTest::newRow("spaces around") << "  tok \t"_ba << 0 << ""_ba << 1 << u"tok"_s << 1;
    // Both tools exit with 0, but nothing is left after trimming, so each counts as having no
    // token and both are run.
    QTest::newRow("only spaces") << "   \n"_ba << 0 << "   "_ba << 0 << QString() << 2;
    // The first tool uses up the time allowed for the lookup, so the second is not tried although
    // it would answer: one run and no token.
    QTest::newRow("never exits") << ""_ba << -1 << "second"_ba << 0 << QString() << 1;
}

// The tool's rules, looked up directly as the repository client's worker does.
void GitHubServiceTest::toolRules()
{
    QFETCH(QByteArray, firstOutput);
    QFETCH(int, firstCode);
    QFETCH(QByteArray, secondOutput);
    QFETCH(int, secondCode);
    QFETCH(QString, expected);
    QFETCH(int, expectedRuns);

    const QString runsFile = m_dir->filePath(u"runs"_s);
    // Leaves bin1/gh absent for the row that asks for a missing tool.
    if (firstOutput != "missing")
        writeTool(toolPath(1), runsFile, firstOutput, firstCode);
    writeTool(toolPath(2), runsFile, secondOutput, secondCode);
    // A directory where a tool could be is no tool.
    QVERIFY(QDir(m_dir->path()).mkpath(u"bin0/gh"_s));
    // The locations are tried in this order. The directory comes first in every row, so each row
    // also shows that it is passed over.
    auto service = makeService({toolPath(0), toolPath(1), toolPath(2)});

    // The hanging script would sleep for 60 seconds while the limit is 500 milliseconds; the bound
    // of 5000 below tells the two apart and leaves room for a slow machine.
    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> token = QCoro::waitFor(service->commandLineToken());
    QCOMPARE(token.value_or(QString()), expected);
    // Having no token is reported as an absent value, not as an empty string.
    QCOMPARE(token.has_value(), !expected.isEmpty());
    QCOMPARE(runs().size(), expectedRuns);
    QCOMPARE(runs().first(), u"auth token --hostname github.example"_s);
    // A hung tool is ended at the time limit, and the time limit is for the whole lookup.
    QVERIFY(clock.elapsed() < 5000);
}

void GitHubServiceTest::toolRunsOncePerServiceEvenForTwoThreads()
{
    const QString runsFile = m_dir->filePath(u"runs"_s);
    // The sleep keeps the first run going while the second caller arrives, so the two lookups
    // overlap and have to share one run.
    QVERIFY(
        writeFile(toolPath(1), "#!/bin/sh\necho run >> '" + runsFile.toUtf8() + "'\nsleep 0.2\necho tok\n"));
    QVERIFY(QFile::setPermissions(toolPath(1), QFile::ReadOwner | QFile::ExeOwner));
    auto service = makeService({toolPath(1)});

    std::optional<QString> second;
    // The future is declared after the service and its destructor waits for the thread, so the
    // service outlives the other lookup even if a check below returns early.
    auto other = std::async(std::launch::async, [&] { return QCoro::waitFor(service->commandLineToken()); });
    const std::optional<QString> first = QCoro::waitFor(service->commandLineToken());
    QCOMPARE(first, u"tok"_s);
    QCOMPARE(other.get(), u"tok"_s);
    QCOMPARE(runs().size(), 1);

    // A tool installed after a first lookup that found none is seen only by a new process.
    auto without = makeService({toolPath(2)});
    QCOMPARE(QCoro::waitFor(without->commandLineToken()), std::nullopt);
    writeTool(toolPath(2), runsFile, "late", 0);
    // The tool exists by now, but this service remembers that it found none. The run count stays
    // at 1, from the first service, so the late tool was not even started.
    QCOMPARE(QCoro::waitFor(without->commandLineToken()), std::nullopt);
    QCOMPARE(runs().size(), 1);
}

void GitHubServiceTest::tokenSourcesInOrder()
{
    writeTool(toolPath(1), m_dir->filePath(u"runs"_s), "from-tool", 0);
    auto service = makeService({toolPath(1)});
    // Differs from the other sources' values, so each comparison tells which source answered. The
    // server is not asked in this test.
    qputenv("QUILLET_GITHUB_TOKEN", "configured");

    // The tool's token comes before the one in the environment.
    QCOMPARE(QCoro::waitFor(service->token()), u"from-tool"_s);
    // A saved token wins; a saved empty one is skipped.
    QVERIFY(awaited(m_keychain.saveToken(u"saved"_s)));
    QCOMPARE(QCoro::waitFor(service->token()), u"saved"_s);
    QVERIFY(awaited(m_keychain.saveToken(QString())));
    QCOMPARE(QCoro::waitFor(service->token()), u"from-tool"_s);

    // With no saved token and no tool the environment is next, and once that is unset the settings
    // file is last.
    auto withoutTool = makeService();
    QCOMPARE(QCoro::waitFor(withoutTool->token()), u"configured"_s);
    qunsetenv("QUILLET_GITHUB_TOKEN");
    QCOMPARE(QCoro::waitFor(withoutTool->token()), u"from-the-settings-file"_s);
}

void GitHubServiceTest::configuredToken_data()
{
    QTest::addColumn<std::optional<QByteArray>>("environment"); // absent: unset
    QTest::addColumn<std::optional<QString>>("expected");

    QTest::newRow("the settings file")
        << std::optional<QByteArray>() << std::optional(u"from-the-settings-file"_s);
    QTest::newRow("environment overrides") << std::optional("env"_ba) << std::optional(u"env"_s);
    // Set but empty is not the same as unset: it overrides the settings file and leaves no token.
    QTest::newRow("empty environment") << std::optional(""_ba) << std::optional<QString>();
    // A build variable that was never filled in counts as no token, whereas a plain dollar sign in
    // the row below is part of the value.
    QTest::newRow("unexpanded build variable")
        << std::optional("$(QUILLET_TOKEN)"_ba) << std::optional<QString>();
    QTest::newRow("dollar without parenthesis") << std::optional("$TOKEN"_ba) << std::optional(u"$TOKEN"_s);
}

void GitHubServiceTest::configuredToken()
{
    QFETCH(std::optional<QByteArray>, environment);
    QFETCH(std::optional<QString>, expected);
    // An absent optional unsets the variable, while an empty one sets it to nothing; the two rows
    // expect different results.
    if (environment)
        qputenv("QUILLET_GITHUB_TOKEN", *environment);
    else
        qunsetenv("QUILLET_GITHUB_TOKEN");
    QCOMPARE(GitHubService::configuredToken(), expected);
}

void GitHubServiceTest::lookupStartedFromTheScreenReportsWhenItEnds()
{
    // The script sleeps for 300 milliseconds, longer than the 200 allowed for the call below, so a
    // lookup that blocked its caller would be caught.
    QVERIFY(writeFile(toolPath(1), "#!/bin/sh\nsleep 0.3\necho tok\n"));
    QVERIFY(QFile::setPermissions(toolPath(1), QFile::ReadOwner | QFile::ExeOwner));
    auto service = makeService({toolPath(1)});
    QSignalSpy changed(service.get(), &GitHubService::tokenSourcesChanged);

    QElapsedTimer clock;
    clock.start();
    service->lookUpCommandLineToken();
    // Returns at once: the tool runs on a worker.
    QVERIFY(clock.elapsed() < 200);
    // Two separate questions: until the lookup ends, not having a token does not yet mean that
    // there is none.
    QVERIFY(!service->commandLineTokenKnown());
    QVERIFY(!service->hasCommandLineToken());
    // Waiting runs the event loop, which the worker's result needs to reach this thread.
    QVERIFY(changed.wait(5000));
    QVERIFY(service->commandLineTokenKnown());
    QVERIFY(service->hasCommandLineToken());
    // The answer is already known, so asking again must not announce a change. The short wait
    // gives a second signal time to arrive before the count is checked.
    service->lookUpCommandLineToken();
    QTest::qWait(50);
    QCOMPARE(changed.size(), 1);
}

void GitHubServiceTest::fetchSendsExactlyTheTwoHeaders()
{
    auto service = makeService();
    const Result<FetchedDocument> fetched = awaited(service->fetch());
    QVERIFY2(fetched, qPrintable(fetched ? QString() : fetched.error().description()));
    // The sha is the one of the served bytes, and it is what a later commit has to send back.
    QCOMPARE(fetched->sha, RepositoryServer::blobSha(document));
    // Reading and writing again returns the same bytes, so a fetch loses nothing of the document.
    QCOMPARE(DeckDocument::write(fetched->file), document);
    const QString path = m_server->contentsPath();
    QCOMPARE(m_server->lastRequestHeader(path, "Authorization"), "Bearer test-token");
    QCOMPARE(m_server->lastRequestHeader(path, "Accept"), "application/vnd.github+json");
}

void GitHubServiceTest::fetchFailures_data()
{
    QTest::addColumn<ContentsReply>("reply");
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QString>("token");
    QTest::addColumn<Error::Kind>("kind");
    QTest::addColumn<QString>("description"); // empty: any

    const auto http = Error::Kind::HttpStatus;
    // Any status other than 200 is a failure, even a successful one. The exact description is left
    // open here; the test checks its start and the status.
    QTest::newRow("201 is not 200") << ContentsReply::CreatedOnGet << document << serverToken << http
                                    << QString(); // "GitHub 201: {…}"
    QTest::newRow("carriage returns") << ContentsReply::CarriageReturns << document << serverToken << http
                                      << u"GitHub 0: undecodable file content"_s;
    // These 13 bytes are one more than a multiple of three, so their base64 ends in two padding
    // characters that can be left out. A length divisible by three would have no padding, and the
    // row would test nothing.
    QTest::newRow("missing padding") << ContentsReply::Unpadded << "{\"decks\": []}"_ba << serverToken << http
                                     << u"GitHub 0: undecodable file content"_s;
    QTest::newRow("wrong token") << ContentsReply::Normal << document << u"wrong"_s << http
                                 << u"GitHub 401: {\"message\":\"Bad credentials\"}"_s;
    // The body cannot be shown as text, so the description ends after the status.
    QTest::newRow("body not UTF-8") << ContentsReply::NonUtf8Error << document << serverToken << http
                                    << u"GitHub 403: "_s;
    // The transfer succeeds here and in the next row; it is the content that cannot be read as
    // decks, hence the other kind of error.
    QTest::newRow("empty file") << ContentsReply::Normal << QByteArray() << serverToken
                                << Error::Kind::Document << QString();
    QTest::newRow("not a deck document")
        << ContentsReply::Normal << "[1]"_ba << serverToken << Error::Kind::Document << QString();
}

void GitHubServiceTest::fetchFailures()
{
    QFETCH(ContentsReply, reply);
    QFETCH(QByteArray, served);
    QFETCH(QString, token);
    QFETCH(Error::Kind, kind);
    QFETCH(QString, description);
    // Replaces the document from init() before the server is asked for it.
    QVERIFY(writeFile(m_dir->filePath(u"decks.json"_s), served));
    m_server->setContentsReply(reply);
    qputenv("QUILLET_GITHUB_TOKEN", token.toUtf8());

    const Result<FetchedDocument> fetched = awaited(makeService()->fetch());
    QVERIFY(!fetched);
    QCOMPARE(fetched.error().kind(), kind);
    if (!description.isEmpty())
        QCOMPARE(fetched.error().description(), description);
    // The data row cannot give the whole text, so its start and the status number are checked
    // here.
    if (reply == ContentsReply::CreatedOnGet) {
        QVERIFY(fetched.error().description().startsWith(u"GitHub 201: {"_s));
        QCOMPARE(fetched.error().status(), 201);
    }
}

void GitHubServiceTest::largeFileIsReadThroughTheBlob()
{
    // The document is longer than 64 bytes, so the server treats it as too large for the contents
    // reply and the service has to ask for the blob.
    m_server->setLargeFileSize(64);
    const Result<FetchedDocument> fetched = awaited(makeService()->fetch());
    QVERIFY2(fetched, qPrintable(fetched ? QString() : fetched.error().description()));
    QCOMPARE(DeckDocument::write(fetched->file), document);
    // The path ending in contents/decks.json becomes one ending in git/blobs/ and the document's
    // sha.
    const QString blobPath = m_server->contentsPath().replace(u"contents/decks.json"_s, u"git/blobs/"_s) +
                             RepositoryServer::blobSha(document);
    QCOMPARE(m_server->requestCount(blobPath), 1);
    // The second request needs the token just as the first does.
    QCOMPARE(m_server->lastRequestHeader(blobPath, "Authorization"), "Bearer test-token");
}

void GitHubServiceTest::commitBodyAndStatus()
{
    auto service = makeService();
    const Result<FetchedDocument> fetched = awaited(service->fetch());
    QVERIFY(fetched);
    DeckFile changed = fetched->file;
    // Long enough for a base64 that a line-breaking encoder would break.
    changed.decks.first().cards.append(Card{QString(500, u'x'), u"back/slash"_s});
    // The fetched sha names the version being replaced; the server refuses the commit if the file
    // has moved on.
    const Result<void> committed = awaited(service->commit(changed, fetched->sha, u"feat: test"_s));
    QVERIFY2(committed, qPrintable(committed ? QString() : committed.error().description()));

    const QString path = m_server->contentsPath();
    const QByteArray body = m_server->lastRequestBody(path);
    // The body is compact JSON: no line breaks, and no space after a key's colon. The quote in the
    // searched text keeps the message "feat: test" from matching.
    QVERIFY(!body.contains('\n') && !body.contains("\": "));
    const QJsonObject sent = QJsonDocument::fromJson(body).object();
    // QJsonObject returns its keys sorted, so this list is alphabetical whatever order they were
    // sent in, and an extra field would fail the comparison.
    QCOMPARE(sent.keys(), (QStringList{u"branch"_s, u"content"_s, u"message"_s, u"sha"_s}));
    QCOMPARE(sent.value(u"branch"_s).toString(), u"main"_s);
    QCOMPARE(sent.value(u"sha"_s).toString(), fetched->sha);
    QVERIFY(!sent.value(u"content"_s).toString().contains(u'\n'));
    QCOMPARE(m_server->lastRequestHeader(path, "Authorization"), "Bearer test-token");
    QCOMPARE(m_server->lastRequestHeader(path, "Accept"), "application/vnd.github+json");
    // What the server decoded and stored equals the written form of the changed decks, long card
    // included.
    QCOMPARE(m_server->document(), DeckDocument::write(changed));
    QCOMPARE(m_server->commits().size(), 1);
    QCOMPARE(m_server->commits().first().message, u"feat: test"_s);
}

void GitHubServiceTest::commitRefusals_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("sha"); // "fetched": the one just fetched
    QTest::addColumn<int>("status");

    // The hash of other content: well formed, but not that of the current file.
    QTest::newRow("stale sha") << serverToken << RepositoryServer::blobSha("{}") << 409;
    QTest::newRow("wrong token") << u"wrong"_s << u"fetched"_s << 401;
}

void GitHubServiceTest::commitRefusals()
{
    QFETCH(QString, token);
    QFETCH(QString, sha);
    QFETCH(int, status);
    auto service = makeService();
    const Result<FetchedDocument> fetched = awaited(service->fetch());
    QVERIFY(fetched);
    // Changed after the fetch, which needs the right token. The service already exists, so the 401
    // row also shows that the variable is read again for the commit.
    qputenv("QUILLET_GITHUB_TOKEN", token.toUtf8());

    const Result<void> committed =
        awaited(service->commit(fetched->file, sha == u"fetched"_s ? fetched->sha : sha, u"feat: x"_s));
    QVERIFY(!committed);
    QCOMPARE(committed.error().status(), status);
    QVERIFY(committed.error().description().startsWith(u"GitHub %1: {\"message\":"_s.arg(status)));
    // A refused commit leaves the file as it was.
    QCOMPARE(m_server->document(), document);
    QVERIFY(m_server->commits().isEmpty());
}

void GitHubServiceTest::noTokenSendsNothing()
{
    qunsetenv("QUILLET_GITHUB_TOKEN");
    // Unsetting alone would let the settings file supply a token. An unfilled build variable
    // overrides that file and still counts as none, so no source is left.
    qputenv("QUILLET_GITHUB_TOKEN", "$(GITHUB_TOKEN)");
    auto service = makeService();
    const Result<FetchedDocument> fetched = awaited(service->fetch());
    QVERIFY(!fetched);
    QVERIFY(GitHubError::isNoToken(fetched.error()));
    QCOMPARE(fetched.error().description(), GitHubError::noTokenMessage);
    // The arguments need not make sense, because the call has to end before a request is made.
    const Result<void> committed = awaited(service->commit(DeckFile{}, u"sha"_s, u"feat: x"_s));
    QVERIFY(!committed);
    QVERIFY(GitHubError::isNoToken(committed.error()));
    // Nothing reached the server from either call, not even a request without the header.
    QCOMPARE(m_server->requestCount(m_server->contentsPath()), 0);
}

void GitHubServiceTest::tokenGoesOnlyOverHttpsOrLoopback()
{
    // Built by hand, because makeService() aims at the loopback server, where plain http is
    // allowed.
    GitHubService::Setup setup;
    setup.toolLocations = {};
    setup.keychain = m_keychain;
    // Plain http to a host that is not loopback. Names under .invalid never resolve, so the token
    // could not get out even if a request were tried.
    setup.contentsURL = QUrl(u"http://example.invalid/repos/owner/quillet/contents/decks.json"_s);
    GitHubService service(m_http, setup);
    const Result<FetchedDocument> fetched = awaited(service.fetch());
    QVERIFY(!fetched);
    // The usage error shows that the address was refused beforehand; init() has set a token, so a
    // missing one is not the cause.
    QCOMPARE(fetched.error().kind(), Error::Kind::Usage);
    QVERIFY(fetched.error().description().contains(u"https"_s));
    const Result<void> committed = awaited(service.commit(DeckFile{}, u"sha"_s, u"feat: x"_s));
    QCOMPARE(committed.error().kind(), Error::Kind::Usage);
}

// An application object without a GUI is enough for the event loop that network replies, timers
// and signals need, so the test runs without a display.
QTEST_GUILESS_MAIN(GitHubServiceTest)
#include "tst_githubservice.moc"
