#include "DemoRepository.h"
#include "DocumentCommands.h"
#include "FirstFrameReport.h"
#include "Look.h"
#include "QuilletApp.h"
#include "SelfTest.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Quillet_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    if (const auto exitCode = runDocumentCommand(argc, argv))
        return *exitCode;

    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(u"quillet"_s);
    QGuiApplication::setApplicationDisplayName(u"Quillet"_s);
    QGuiApplication::setDesktopFileName(u"quillet"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Flashcards from a deck repository."_s);
    parser.addHelpOption();
    const QCommandLineOption demo(u"demo"_s, u"Use the local demo repository with the sample decks."_s);
    const QCommandLineOption selfTest(u"self-test"_s,
                                      u"Load every QML file and the main window, then exit."_s);
    const QCommandLineOption firstFrame(u"report-first-frame"_s,
                                        u"Print \"first-frame\" when the deck tiles are first drawn."_s);
    parser.addOptions({demo, selfTest, firstFrame});
    parser.addPositionalArgument(u"validate FILE | format FILE"_s, u"Check or normalise a deck document."_s);
    parser.process(application);

    Look::apply();
    if (parser.isSet(selfTest))
        return runSelfTest();

    AppCore::Setup setup;
    DemoRepository demoRepository;
    if (parser.isSet(demo)) {
        setup.deckSource = demoRepository.start();
        if (setup.deckSource.isEmpty()) {
            std::fputs("quillet: the demo repository did not start\n", stderr);
            return 1;
        }
    }

    QuilletApp app(std::move(setup));
    QQuickWindow *window = app.openWindow();
    if (!window)
        return 1;
    if (parser.isSet(firstFrame))
        reportFirstFrame(*window, app.store());
    return QGuiApplication::exec();
}
