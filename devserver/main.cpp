/*
 * Runs the repository double as a process of its own. The command line is parsed and checked in
 * full before a server exists, so a value refused here ends with status 2 and no port opened,
 * while a failure to watch for signals or to listen ends with 1. The parsed settings go into one
 * RepositoryServer, its address is printed as a single line on standard output, and the event loop
 * then answers requests until SIGTERM or SIGINT ends it.
 */
#include "AppConfig.h"
#include "RepositoryServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What --fail or --tutor was parsed to. The delay stays 0 except for slow=MS.
template<class Mode> struct ModeOption
{
    // Value-initialised, so it is the enumerator equal to 0: Failure::None or TutorReply::Normal.
    // Another enumerator put first in either enum would become the default here.
    Mode mode{}; // the first value, the one that does not misbehave
    std::chrono::milliseconds delay{0};
};

// One of `names`, "slow=MS" for `slow`, or empty for the first value.
template<class Mode>
std::optional<ModeOption<Mode>>
parseMode(const QString &text, std::initializer_list<std::pair<QStringView, Mode>> names, Mode slow)
{
    // An option that was not given has an empty value, so leaving it out is not an error.
    if (text.isEmpty())
        return ModeOption<Mode>{};
    for (const auto &[name, mode] : names) {
        if (text == name)
            return ModeOption<Mode>{mode};
    }
    if (text.startsWith(u"slow=")) {
        bool ok = false;
        // The five characters of "slow=" are cut off and the rest must be a whole number:
        // "slow=250" gives 250 ms and "slow=0" is allowed, but "slow=" and "slow=2s" leave ok
        // false and end as nullopt, like an unknown name.
        const int milliseconds = text.mid(5).toInt(&ok);
        if (ok && milliseconds >= 0)
            return ModeOption<Mode>{slow, std::chrono::milliseconds(milliseconds)};
    }
    return std::nullopt;
}

// Offers only some of the Failure values; the others are set in-process through setFailure. None
// has no word of its own and comes from leaving the option out. A name added here also belongs in
// the option's help and in the error message in main, which are written separately.
std::optional<ModeOption<RepositoryServer::Failure>> parseFailure(const QString &text)
{
    using Failure = RepositoryServer::Failure;
    return parseMode(text,
                     {{u"not-found", Failure::NotFound},
                      {u"not-json", Failure::NotJson},
                      {u"close", Failure::CloseConnection},
                      {u"truncate", Failure::Truncated},
                      {u"stall", Failure::Stalled}},
                     Failure::Slow);
}

// Unlike parseFailure, this has a word for the default, so "normal" and no option at all give the
// same result.
std::optional<ModeOption<RepositoryServer::TutorReply>> parseTutorReply(const QString &text)
{
    using TutorReply = RepositoryServer::TutorReply;
    return parseMode(text,
                     {{u"normal", TutorReply::Normal},
                      {u"bad-gateway", TutorReply::BadGateway},
                      {u"json-array", TutorReply::JsonArray},
                      {u"error", TutorReply::ErrorMember},
                      {u"non-string", TutorReply::NonStringAnswer}},
                     TutorReply::Slow);
}

// Only prints; the caller picks the exit status and returns it.
void fail(const QString &message)
{
    std::fprintf(stderr, "quillet-devserver: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    // SIGTERM and SIGINT arrive through a descriptor read by the event loop, so the server ends
    // by returning from main rather than from inside a signal handler.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    // Blocked before the application object is made, because a new thread inherits the mask of the
    // one that starts it. A thread with these signals unblocked could take SIGTERM with its
    // default action, which ends the process on the spot. The descriptor also needs them blocked,
    // or they would be delivered the ordinary way instead of waiting to be read.
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    const int signalDescriptor = signalfd(-1, &endSignals, SFD_CLOEXEC);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"quillet-devserver"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Local test double of the deck repository service, for tests and the offline demo. "
        u"Serves decks.json as the raw file host does and through the contents API (with the token in "
        u"QUILLET_DEVSERVER_TOKEN, or the demo's), files under /media/, and the tutor relay's POST /explain."_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(u"port"_s, u"Port on 127.0.0.1 (0 picks a free one)."_s, u"N"_s,
                                        u"0"_s);
    const QCommandLineOption ownerOption(u"owner"_s, u"Repository owner in the raw file's path."_s, u"NAME"_s,
                                         AppConfig::owner());
    const QCommandLineOption folderOption(u"folder"_s,
                                          u"Folder holding decks.json (default: the sample decks)."_s,
                                          u"DIR"_s, QString::fromUtf8(QUILLET_SAMPLE_FOLDER));
    const QCommandLineOption sampleOption(
        u"sample"_s,
        u"Serve the sample decks (the default), with {{origin}} replaced by this server's address."_s);
    const QCommandLineOption mediaOption(u"media"_s, u"Folder served under /media/ (default: DIR/media)."_s,
                                         u"DIR"_s);
    const QCommandLineOption failOption(
        u"fail"_s, u"Misbehave: not-found, not-json, slow=MS, close, truncate or stall."_s, u"MODE"_s);
    const QCommandLineOption tutorOption(
        u"tutor"_s, u"Tutor relay replies: normal, slow=MS, bad-gateway, json-array, error or non-string."_s,
        u"MODE"_s);
    const QCommandLineOption staleOption(
        u"stale-raw"_s, u"For MS after each commit, serve the replaced file as the raw file."_s, u"MS"_s,
        u"0"_s);
    parser.addOptions({portOption, ownerOption, folderOption, sampleOption, mediaOption, failOption,
                       tutorOption, staleOption});
    // Doesn't return for --help or an unknown option: it prints and exits by itself.
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // The upper bound matters because of the cast to quint16 further down: 65536 would become 0
    // there and quietly pick a free port.
    if (!portOk || port > 65535) {
        fail(u"--port needs a number from 0 to 65535"_s);
        return 2;
    }
    const auto failure = parseFailure(parser.value(failOption));
    if (!failure) {
        fail(u"--fail needs not-found, not-json, slow=MS, close, truncate or stall"_s);
        return 2;
    }
    const auto tutorReply = parseTutorReply(parser.value(tutorOption));
    if (!tutorReply) {
        fail(u"--tutor needs normal, slow=MS, bad-gateway, json-array, error or non-string"_s);
        return 2;
    }
    bool staleOk = false;
    const int staleMilliseconds = parser.value(staleOption).toInt(&staleOk);
    if (!staleOk || staleMilliseconds < 0) {
        fail(u"--stale-raw needs a number of milliseconds"_s);
        return 2;
    }
    // On its own --sample changes nothing, since the sample folder is already the default. It is
    // refused beside --folder because the two name different sources.
    if (parser.isSet(sampleOption) && parser.isSet(folderOption)) {
        fail(u"--sample and --folder exclude each other"_s);
        return 2;
    }
    if (signalDescriptor < 0) {
        fail(u"can't watch for SIGTERM and SIGINT"_s);
        return 1;
    }

    const QString folder = parser.value(folderOption);
    RepositoryServer server(parser.value(ownerOption), folder);
    // The default follows --folder: with "--folder /tmp/decks" the media come from
    // /tmp/decks/media.
    server.setMediaFolder(parser.isSet(mediaOption) ? parser.value(mediaOption) : folder + u"/media"_s);
    // Only the sample writes its picture addresses as {{origin}}/media/…; other folders are served as they
    // are.
    server.setSubstituteOrigin(!parser.isSet(folderOption));
    server.setFailure(failure->mode, failure->delay);
    server.setTutorReply(tutorReply->mode, tutorReply->delay);
    server.setStaleRawAfterCommit(std::chrono::milliseconds(staleMilliseconds));
    // Taken from the environment, never the command line, where any user could read it.
    server.setAccessToken(
        qEnvironmentVariable("QUILLET_DEVSERVER_TOKEN", QString::fromUtf8(QUILLET_DEMO_TOKEN)));
    // With --port 0 the port is known only after this call succeeds, so the address can't be
    // printed any earlier.
    if (const Result<quint16> listening = server.listen(quint16(port)); !listening) {
        fail(listening.error().description());
        return 1;
    }

    // A signal that arrived during start-up is still pending, which leaves the descriptor
    // readable, so the loop ends soon after it starts instead of missing it.
    QSocketNotifier endNotifier(signalDescriptor, QSocketNotifier::Read);
    QObject::connect(&endNotifier, &QSocketNotifier::activated, &app, [signalDescriptor] {
        signalfd_siginfo info{};
        // Reading takes the signal off the descriptor; left there, it would keep the notifier
        // firing.
        if (::read(signalDescriptor, &info, sizeof info) > 0)
            QCoreApplication::quit();
    });

    // A parent process reads this one line to learn the port.
    std::printf("listening on %s\n", qPrintable(server.baseUrl().toString()));
    // Standard output to a pipe is buffered in blocks, so without the flush the parent would wait
    // for a line that stays in this process.
    std::fflush(stdout);

    const int status = QCoreApplication::exec();
    ::close(signalDescriptor);
    return status;
}
