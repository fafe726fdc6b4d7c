#include "AppConfig.h"
#include "BrowserProcess.h"
#include "CommandLine.h"
#include "DemoRepository.h"
#include "FirstFrameReport.h"
#include "Look.h"
#include "QuilletApp.h"
#include "SelfTest.h"
#include "SpeechEngine.h"
#include "WindowBusService.h"
#include "WindowPlugins.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The window and everything it uses: all of it is gone when it returns.
int runWindow(AppCore::Setup setup, const LaunchOptions &options)
{
    QuilletApp app(std::move(setup));
    QQuickWindow *window = app.openWindow();
    if (!window)
        return 1;
    if (options.reportFirstFrame)
        reportFirstFrame(*window, app.store(), app.navigation());
    if (options.studyDeck || options.quizDeck) {
        QObject::connect(&app.navigation(), &Navigation::deckNotFound, &app.navigation(),
                         [](const QString &message) {
                             std::fprintf(stderr, "quillet: %s\n", message.toLocal8Bit().constData());
                             QCoreApplication::exit(1);
                         });
        if (options.studyDeck)
            app.navigation().studyDeck(*options.studyDeck);
        else
            app.navigation().quizDeck(*options.quizDeck);
    }
    return QGuiApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    const std::variant<int, LaunchOptions> command = runCommandLine(argc, argv);
    if (const int *exitCode = std::get_if<int>(&command))
        return *exitCode;
    const LaunchOptions options = std::get<LaunchOptions>(command);

    BrowserProcess::prepare();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(u"quillet"_s);
    QGuiApplication::setApplicationDisplayName(u"Quillet"_s);
    QGuiApplication::setDesktopFileName(AppConfig::applicationId);

    Look::apply();
    if (options.selfTest)
        return runSelfTest();
    // One window: a second start hands its request to the first.
    if (const std::optional<int> handed =
            WindowBusService::handToRunningWindow(QDBusConnection::sessionBus(), options))
        return *handed;

    AppCore::Setup setup;
    DemoRepository demoRepository;
    if (options.demo) {
        setup.deckSource = demoRepository.start();
        if (setup.deckSource.isEmpty()) {
            std::fputs("quillet: the demo repository did not start\n", stderr);
            return 1;
        }
        // The local server is the demo's tutor relay and image-conversion proxy too.
        const QString origin = setup.deckSource.adjusted(QUrl::RemovePath).toString();
        std::printf("Demo flashcard page to import: %s/media/flashcards.html\n", qPrintable(origin));
        std::fflush(stdout);
        setup.tutorHost = origin;
        setup.imageServices.imageProxyBase = origin + u"/convert"_s;
        // Commits go to the local server, with a token saved for the demo alone; the command-line
        // tool's login is for the real service and is not sent to this one.
        setup.github.contentsURL = QUrl(origin + u"/repos/"_s + AppConfig::owner() + u'/' +
                                        AppConfig::repository + u"/contents/decks.json"_s);
        setup.github.keychain = Keychain(AppConfig::applicationId + u".demo"_s);
        setup.github.toolLocations.clear();
    }

    const int exitCode = runWindow(std::move(setup), options);
    SpeechEngine::settleAudio();
    return exitCode;
}
