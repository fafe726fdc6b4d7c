/*
 * Starts the app's window repeatedly over one folder and checks what a later start takes over from
 * an earlier one, or from preferences the test has written itself. open() hands back an app only
 * when its window is shown and its decks are loaded, and destroying that app is what ends a start.
 * init() removes the stored preferences, so each test begins like a first start. The last test
 * keeps one window open and calls it over the session bus through a second connection.
 */
#include "DeckDocument.h"
#include "FindItem.h"
#include "Navigation.h"
#include "QuilletApp.h"
#include "RepositoryServer.h"
#include "StudyProgress.h"
#include "TestSetup.h"
#include "WindowBusService.h"
#include "WindowGeometry.h"

#include <QCborMap>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Quillet_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_QuizPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_StudyPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;

// What one start of the window leaves for the next (its size and place, the deck studied last),
// and what a second start asks of a running window over the session bus.
class TestWindowRestart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<RepositoryServer> m_server;

    // Gives null when there is no window, when it is not shown, or when no decks arrive within 10
    // seconds, so callers check the result first. The caller owns the app and ends it by letting
    // go of it.
    std::unique_ptr<QuilletApp> open(QDBusConnection bus = QDBusConnection(u"no bus"_s))
    {
        AppCore::Setup setup = testSetup(m_folder.path(), m_server->decksUrl());
        setup.bus = std::move(bus);
        auto app = std::make_unique<QuilletApp>(std::move(setup));
        QQuickWindow *window = app->openWindow();
        if (!window || !QTest::qWaitForWindowExposed(window))
            return nullptr;
        // Not loading is not enough by itself, as it also holds after a load that failed and left
        // no decks.
        if (!QTest::qWaitFor([&] { return !app->store().loading() && !app->store().decks().isEmpty(); },
                             10'000))
            return nullptr;
        return app;
    }

    // Takes the first root object of the QML engine as the window, so it may only be called on an
    // app that open() returned.
    static QQuickWindow &windowOf(QuilletApp &app)
    {
        return *qobject_cast<QQuickWindow *>(app.engine().rootObjects().constFirst());
    }

    // Opens the store that the next app reads, so a test can put a value there before a start.
    Preferences preferences() const { return Preferences(m_folder.filePath(u"preferences"_s)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QDir(m_folder.path()).mkpath(u"repository"_s);
        QFile file(m_folder.filePath(u"repository/decks.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The order matters: planets, moons and stars are tiles 0, 1 and 2, which
        // lastDeckTileIsCurrent() counts on.
        file.write(DeckDocument::write(
            DeckFile{{deckOf(u"planets"_s, u"Planets"_s, 3), deckOf(u"moons"_s, u"Moons"_s, 2),
                      deckOf(u"stars"_s, u"Stars"_s, 2)}}));
        file.close();
        m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder.filePath(u"repository"_s));
        QVERIFY(m_server->listen().ok());
    }

    void init()
    {
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        // Also true when the folder does not exist yet, as before the first test.
        QVERIFY(QDir(m_folder.filePath(u"preferences"_s)).removeRecursively());
    }

    void sizeAndPlaceComeBack()
    {
        {
            // The inner block destroys this app before the next one is opened, so the second start
            // can only know the size and place from what was stored.
            std::unique_ptr<QuilletApp> first = open();
            QVERIFY(first);
            windowOf(*first).resize(480, 700);
            windowOf(*first).setFramePosition(QPoint(40, 10));
            // A window system may carry out the move later, so the test waits for the new place
            // before it ends the app.
            QTRY_COMPARE(windowOf(*first).framePosition(), QPoint(40, 10));
        }
        std::unique_ptr<QuilletApp> next = open();
        QVERIFY(next);
        QCOMPARE(windowOf(*next).size(), QSize(480, 700));
        QCOMPARE(windowOf(*next).framePosition(), QPoint(40, 10));
    }

    // A monitor unplugged since: the size comes back, the place does not.
    void placeOffEveryScreenIsDropped()
    {
        const QCborMap kept{{"x"_L1, -20'000}, {"y"_L1, -20'000}, {"width"_L1, 480}, {"height"_L1, 700}};
        Preferences stored = preferences();
        QVERIFY(stored.set(WindowGeometry::key, kept));
        std::unique_ptr<QuilletApp> app = open();
        QVERIFY(app);
        QCOMPARE(windowOf(*app).size(), QSize(480, 700));
        // Where the window lands instead is up to the platform, so only the stored x of -20000 is
        // ruled out.
        QVERIFY(windowOf(*app).framePosition().x() > -20'000);
    }

    // "stars" is the third deck, hence index 2. "comets" is in no document, so the grid falls back
    // to its first tile, 0.
    void lastDeckTileIsCurrent_data()
    {
        QTest::addColumn<QString>("lastDeck");
        QTest::addColumn<bool>("fromOfflineCopy");
        QTest::addColumn<int>("current");
        QTest::newRow("a deck of the document") << u"stars"_s << false << 2;
        QTest::newRow("a deck of the offline copy") << u"stars"_s << true << 2;
        QTest::newRow("a deck since removed") << u"comets"_s << false << 0;
    }

    void lastDeckTileIsCurrent()
    {
        QFETCH(QString, lastDeck);
        QFETCH(bool, fromOfflineCopy);
        QFETCH(int, current);
        // A complete start whose app is destroyed within this statement. It leaves the offline
        // copy of the decks, so the start below can show them before the server has answered.
        if (fromOfflineCopy)
            QVERIFY(open());
        Preferences stored = preferences();
        QVERIFY(stored.set(StudyProgress::lastDeckKey, lastDeck));
        std::unique_ptr<QuilletApp> app = open();
        QVERIFY(app);
        QQuickItem *grid = findItem(windowOf(*app).contentItem(), u"deckGrid"_s);
        QVERIFY(grid);
        // The tiles have to be there before the current index means anything.
        QTRY_COMPARE(grid->property("count").toInt(), 3);
        QCOMPARE(grid->property("currentIndex").toInt(), current);
    }

    // The refused deck must leave the window on its home screen, with the reason sent back to the
    // caller.
    void quizOverTheBus_data()
    {
        QTest::addColumn<QString>("deck");
        QTest::addColumn<QString>("error");
        QTest::addColumn<Navigation::Screen>("screen");
        QTest::newRow("a deck it has") << u"moons"_s << QString() << Navigation::Screen::Quiz;
        QTest::newRow("a deck it has not")
            << u"comets"_s << u"There is no deck \u201ccomets\u201d in the deck document."_s
            << Navigation::Screen::Home;
    }

    // As a second start asks for it, from another connection.
    void quizOverTheBus()
    {
        QFETCH(QString, deck);
        QFETCH(QString, error);
        QFETCH(Navigation::Screen, screen);
        // Two separate connections in one process, so the call really travels over the bus as it
        // would between two processes.
        QDBusConnection windowBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"window"_s);
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"caller"_s);
        QVERIFY(windowBus.isConnected() && caller.isConnected());
        {
            std::unique_ptr<QuilletApp> app = open(windowBus);
            QVERIFY(app);
            // Addressed by the connection's unique name, so no other window on the same bus can
            // receive it.
            QDBusMessage call =
                QDBusMessage::createMethodCall(windowBus.baseService(), WindowBusService::objectPath,
                                               WindowBusService::interfaceName, u"Quiz"_s);
            call << deck;
            // Only a quiz that opens raises the window. Expecting the warning in the other row
            // would fail it, as it never comes there.
            if (error.isEmpty())
                QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
            // The window answers from this same thread, so a blocking call would wait for a reply
            // that could not be sent.
            QDBusPendingCallWatcher watcher(caller.asyncCall(call));
            QTRY_VERIFY(watcher.isFinished());
            // A call that succeeded has an empty error message, which is what the first row's
            // empty `error` compares with.
            QCOMPARE(watcher.error().message(), error);
            QCOMPARE(app->navigation().screen(), screen);
        }
        // The next row connects under the same two names, and the app using the first has been
        // destroyed by now.
        QDBusConnection::disconnectFromBus(u"window"_s);
        QDBusConnection::disconnectFromBus(u"caller"_s);
    }
};

QTEST_MAIN(TestWindowRestart)
#include "tst_windowrestart.moc"
