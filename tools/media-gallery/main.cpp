// Developer tool: shows MediaGallery.qml with the test media served by an in-process local
// server. "--screenshot FILE" saves the window once the pictures have settled, then quits.
#include "ImageLoader.h"
#include "Look.h"
#include "RepositoryServer.h"
#include "RootInstance.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    Look::apply();

    QCommandLineParser options;
    options.addHelpOption();
    const QCommandLineOption screenshot(u"screenshot"_s, u"Save the window to <file> and quit."_s, u"file"_s);
    options.addOption(screenshot);
    options.process(app);

    const QString fixtures = QStringLiteral(QUILLET_MEDIA_FIXTURES);
    QTemporaryDir work;
    RepositoryServer server(u"vantrel"_s, work.path());
    RepositoryServer slowServer(u"vantrel"_s, work.path());
    for (RepositoryServer *each : {&server, &slowServer}) {
        each->setMediaFolder(fixtures);
        if (const auto port = each->listen(); !port.ok()) {
            qCritical("%s", qPrintable(port.error().description()));
            return 1;
        }
    }
    slowServer.setFailure(RepositoryServer::Failure::Slow, std::chrono::hours(1));

    // A fresh image cache every run, so the gallery shows the loading states too.
    ImageLoader images(work.filePath(u"images"_s), ImageServices::configured());
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    RootInstance::provide(engine, images);
    QQmlComponent component(&engine, QUrl(u"qrc:/qt/qml/Quillet/MediaGallery/MediaGallery.qml"_s));
    std::unique_ptr<QObject> created(component.createWithInitialProperties(
        {{u"mediaBase"_s, server.baseUrl().toString() + u"/media/"_s},
         {u"slowMediaBase"_s, slowServer.baseUrl().toString() + u"/media/"_s},
         {u"fixturesFolder"_s, fixtures}}));
    auto *window = qobject_cast<QQuickWindow *>(created.get());
    if (!window) {
        qCritical("%s", qPrintable(component.errorString()));
        return 1;
    }

    if (options.isSet(screenshot)) {
        // A developer's look, not a test: a fixed settle time is fine here.
        QTimer::singleShot(3000, window, [&] {
            window->grabWindow().save(options.value(screenshot));
            app.quit();
        });
    }
    return app.exec();
}
