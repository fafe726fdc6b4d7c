// Developer tool: shows MediaGallery.qml with the test media served by an in-process local
// server. "--screenshot FILE" saves the window once the pictures have settled, then quits.
#include "RepositoryServer.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

// The two QML modules are static plugins; naming them here makes the linker keep them, and without
// that the engine could not load their types.
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(u"Fusion"_s);

    QCommandLineParser options;
    options.addHelpOption();
    const QCommandLineOption screenshot(u"screenshot"_s, u"Save the window to <file> and quit."_s, u"file"_s);
    options.addOption(screenshot);
    options.process(app);

    const QString fixtures = QStringLiteral(QUILLET_MEDIA_FIXTURES);
    // Declared before the servers so that it outlives them; the folder is deleted when main
    // returns.
    QTemporaryDir decks;
    RepositoryServer server(u"vantrel"_s, decks.path());
    RepositoryServer slowServer(u"vantrel"_s, decks.path());
    // Both must be listening before the page is created, as their base URLs go into its initial
    // properties.
    for (RepositoryServer *each : {&server, &slowServer}) {
        each->setMediaFolder(fixtures);
        if (const auto port = each->listen(); !port.ok()) {
            qCritical("%s", qPrintable(port.error().description()));
            return 1;
        }
    }
    // An hour is far longer than the 3000 ms before a screenshot, so pictures asked of this server
    // are still loading when it is taken.
    slowServer.setFailure(RepositoryServer::Failure::Slow, std::chrono::hours(1));

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QQuickWindow window;
    window.resize(1000, 760);
    window.setTitle(u"Media gallery"_s);
    QQmlComponent component(&engine, QUrl(u"qrc:/qt/qml/Quillet/Media/MediaGallery.qml"_s));
    // Initial properties are set before the page completes, so its bindings don't first run with
    // empty addresses.
    QObject *created = component.createWithInitialProperties(
        {{u"mediaBase"_s, server.baseUrl().toString() + u"/media/"_s},
         {u"slowMediaBase"_s, slowServer.baseUrl().toString() + u"/media/"_s},
         {u"fixturesFolder"_s, fixtures}});
    auto *page = qobject_cast<QQuickItem *>(created);
    // Null covers both a page that could not be created and a root object that is not an item.
    if (!page) {
        qCritical("%s", qPrintable(component.errorString()));
        return 1;
    }
    // The QObject parent owns the page, while the parent item below places it in the scene; it
    // needs both. The window is declared after the engine, so the page goes before the engine
    // does.
    page->setParent(&window);
    page->setParentItem(window.contentItem());
    page->setSize(window.size());
    QObject::connect(&window, &QQuickWindow::widthChanged, page, [&] { page->setSize(window.size()); });
    QObject::connect(&window, &QQuickWindow::heightChanged, page, [&] { page->setSize(window.size()); });
    window.show();

    if (options.isSet(screenshot)) {
        // A developer's look, not a test: a fixed settle time is fine here.
        QTimer::singleShot(3000, &window, [&] {
            // The grab must come before quit(), while the window is still shown.
            window.grabWindow().save(options.value(screenshot));
            app.quit();
        });
    }
    return app.exec();
}
