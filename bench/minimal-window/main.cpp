/*
 * Opens one QML window in the Fusion style and prints a line when its first frame is shown, so a
 * script can time a cold start.
 */
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    // The style has to be chosen before QML that uses Qt Quick Controls is loaded.
    QQuickStyle::setStyle(u"Fusion"_s);
    QQmlApplicationEngine engine;
    engine.load(QUrl(u"qrc:/qt/qml/Quillet/MinimalWindow/Main.qml"_s));
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    // frameSwapped comes from the render thread; the line is all the cold-start script waits for.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            // Output to a pipe is buffered, so without the flush the waiting script would see the
            // line late.
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
        },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    return application.exec();
}
