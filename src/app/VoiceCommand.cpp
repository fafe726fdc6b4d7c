#include "VoiceCommand.h"

#include "AppCore.h"
#include "ChainedUtterances.h"
#include "RecognisedUtterances.h"
#include "RemoteVoiceActions.h"
#include "TypedUtterances.h"
#include "VoiceDispatcher.h"

#include <QCoreApplication>
#include <QMediaDevices>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Ctrl+C (or a polite kill) reaches the conversation through the event loop, since a signal
// handler may do next to nothing; a second Ctrl+C kills at once.
void interruptOnSignals(QObject &context, std::function<void()> interrupt)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &context);
    QObject::connect(notifier, &QSocketNotifier::activated, &context, [interrupt = std::move(interrupt)] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        interrupt();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void printLine(std::FILE *stream, const QString &line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

std::unique_ptr<UtteranceSource> recogniserFor(const VoiceInput &input)
{
    if (input.listen)
        return std::make_unique<RecognisedUtterances>(QMediaDevices::defaultAudioInput());
    if (!input.recordings.isEmpty())
        return std::make_unique<RecognisedUtterances>(input.recordings);
    return nullptr;
}

// The words given with --say come first; a recogniser hears the rest of the conversation.
std::unique_ptr<UtteranceSource> sourceFor(const VoiceInput &input)
{
    std::unique_ptr<UtteranceSource> recogniser = recogniserFor(input);
    if (!recogniser)
        return input.said.isEmpty() ? std::make_unique<TypedUtterances>(STDIN_FILENO)
                                    : std::make_unique<TypedUtterances>(input.said);
    // What the recogniser made of the speech comes first, so a wrong answer can be told from a
    // mishearing. Connected before the dispatcher, which answers it.
    QObject::connect(recogniser.get(), &UtteranceSource::heard,
                     [](const QString &text) { printLine(stdout, u"Heard: "_s + text); });
    if (input.said.isEmpty())
        return recogniser;
    return std::make_unique<ChainedUtterances>(std::make_unique<TypedUtterances>(input.said),
                                               std::move(recogniser));
}

} // namespace

void runVoiceCommand(int argc, char **argv, const VoiceInput &input)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"quillet"_s);

    QDBusConnection session = QDBusConnection::sessionBus();
    AppCore::Setup setup;
    setup.voiceReadsOfflineCopy = true;
    // It hosts the actions, and the quiz with the media remote, only when it gets the app's name;
    // a window started later takes the name over for the callers after it.
    setup.appNameHolder = VoiceBusService::Holder::VoiceCommand;
    AppCore core(std::move(setup));
    const bool appRuns = session.isConnected() && !core.ownsAppName();

    const std::unique_ptr<UtteranceSource> source = sourceFor(input);
    RemoteVoiceActions runningApp(session);
    VoiceActions &actions = appRuns ? runningApp : core.voiceActions();
    VoiceQuizEngine *hostedQuiz = appRuns ? nullptr : &core.voiceQuiz();
    VoiceDispatcher dispatcher(*source, core.deckSource(), core.makeSynthesiser(), actions, hostedQuiz);
    QObject::connect(&dispatcher, &VoiceDispatcher::printed,
                     [](const QString &line) { printLine(stdout, line); });
    QObject::connect(&dispatcher, &VoiceDispatcher::errorPrinted,
                     [](const QString &line) { printLine(stderr, line); });
    QObject::connect(
        &dispatcher, &VoiceDispatcher::finished, &application,
        [](int exitCode) { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
    interruptOnSignals(application, [&dispatcher] { dispatcher.interrupt(); });
    dispatcher.start();
    const int exitCode = QCoreApplication::exec();
    // The conversation is over: every line said, every write made. Qt 6.4's flite backend now and
    // then crashes its own thread, deleting its sound sink, when its engine is destroyed soon after
    // a line was cut off (about 1 in 100 nonstop quizzes stopped mid-line, whatever the order and
    // the waits before); and Qt Multimedia drops its sound server connection in an exit handler
    // while its PulseAudio thread still runs (SpeechEngine::settleAudio makes that one rare). So the
    // process ends here, without taking down what it built; the bus releases its names with it.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
