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

// The window and everything it uses: all of it is gone when it returns. The core claims the app's
// name before the window is built; a start that does not get it hands its request to the window
// of the one that did. With the demo, says what to try it with.
int runWindow(AppCore::Setup setup, const LaunchOptions &options, const DemoRepository *demo)
{
    QuilletApp app(std::move(setup));
    if (app.core().bus().isConnected() && !app.core().ownsAppName())
        return WindowBusService::handToRunningWindow(app.core().bus(), options);
    if (demo) {
        std::printf("Demo flashcard page to import: %s\n", qPrintable(demo->samplePage()));
        std::printf("Demo repository token to paste in Settings: %s\n", qPrintable(DemoRepository::token()));
        std::fflush(stdout);
    }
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
    AppCore::Setup setup;
    DemoRepository demo;
    if (options.demo && !demo.start(setup)) {
        std::fputs("quillet: the demo repository did not start\n", stderr);
        return 1;
    }

    const int exitCode = runWindow(std::move(setup), options, options.demo ? &demo : nullptr);
    SpeechEngine::settleAudio();
    return exitCode;
}
