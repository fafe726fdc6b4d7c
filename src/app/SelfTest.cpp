/*
 * Checks the app's QML against a temporary profile and counts the failures. While it runs, a
 * message handler gathers warnings in one shared list, which is emptied before each QML file and
 * again before the main window, so a report names only its own step's messages. The files are
 * compiled on the app's engine first, then the window opens on that engine and the event loop runs
 * for half a second. The caller must already have made the application object.
 */
#include "SelfTest.h"

#include "DeckDocument.h"
#include "DeckStore.h"
#include "Preferences.h"
#include "QuilletApp.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// At file scope because a Qt message handler is a plain function and cannot carry state of its
// own.
QStringList problems;

// Qt 6.4's QtWebEngine module says these of its own types when the import screen first loads it.
bool isWebEngineTypeWarning(const QString &message)
{
    static const QRegularExpression own(
        u"^(QWebEngineCertificateError|QWebEngineFullScreenRequest|QWebEngineLoadingInfo) is neither a QObject"_s);
    return own.match(message).hasMatch();
}

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || isWebEngineTypeWarning(message))
        return;
    // Qt leaves the file null when a message carries no source context; then the text stands
    // alone.
    problems.append(context.file
                        ? u"%1:%2: %3"_s.arg(QString::fromUtf8(context.file)).arg(context.line).arg(message)
                        : message);
}

QByteArray sampleDocument()
{
    Deck deck{u"self-test"_s, u"Self-test deck"_s, {Card{u"Question"_s, u"Answer"_s}}};
    return DeckDocument::write(DeckFile{{deck}});
}

void report(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

int runSelfTest()
{
    const auto previous = qInstallMessageHandler(collect);
    int failures = 0;
    {
        // A refused download falls back to a seeded cache, so the tiles are built and checked too.
        QTemporaryDir folder;
        // Stored before the app is made, under the key of the store's offline copy, in the folder
        // the app gets as its preferences.
        if (!Preferences(folder.path()).set(DeckStore::cacheKey, sampleDocument())) {
            std::fputs("self-test: the sample decks could not be stored\n", stderr);
            return 1;
        }
        AppCore::Setup setup;
        setup.preferencesDirectory = folder.path();
        setup.imageCacheDirectory = folder.filePath(u"images"_s);
        setup.deckSource = QUrl(u"http://127.0.0.1:1/decks.json"_s);
        setup.bus = QDBusConnection(u"none"_s);
        QuilletApp app(std::move(setup));
        QQmlEngine &engine = app.engine();
        QDirIterator files(u":/qt/qml/Quillet"_s, {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories);
        int checked = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            problems.clear();
            // The iterator gives ":/qt/qml/Quillet/App/Main.qml", which with "qrc" in front
            // becomes the URL "qrc:/qt/qml/Quillet/App/Main.qml". Synchronous loading is asked for
            // so that the errors can be read on the next line.
            QQmlComponent component(&engine, QUrl(u"qrc"_s + path), QQmlComponent::PreferSynchronous);
            // Compile errors are kept in the component rather than sent to the message handler, so
            // they are added by hand.
            for (const QQmlError &error : component.errors())
                problems.append(error.toString());
            ++checked;
            if (!problems.isEmpty()) {
                ++failures;
                report(u"FAIL %1"_s.arg(path));
                for (const QString &problem : std::as_const(problems))
                    report(u"  "_s + problem);
            }
        }

        problems.clear();
        QQuickWindow *window = app.openWindow();
        // Let the first frames and bindings run, so warnings from live bindings show too.
        QTimer::singleShot(500, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        // A window that did not load fails the test even if nothing was logged.
        if (!window || !problems.isEmpty()) {
            ++failures;
            report(u"FAIL main window"_s);
            for (const QString &problem : std::as_const(problems))
                report(u"  "_s + problem);
        }
        report(
            u"%1 QML files compiled, main window %2"_s.arg(checked).arg(window ? u"opened"_s : u"missing"_s));
    }
    // The app was destroyed at the end of the block above, so messages from its teardown still
    // went to the collector, after the last check, and do not count.
    qInstallMessageHandler(previous);
    return failures == 0 ? 0 : 1;
}
