/*
 * Opens the real main window on decks from a local server, starts the nonstop quiz through its
 * engine and checks the bar that appears in the QML scene. Each test gets a new folder and server
 * from init(), calls open() itself to start the app, and is taken down by cleanup(). The items are
 * found by object name, those of the bar from the bar downwards. open() has to come before the
 * other helpers, which use the app and window it sets.
 */
#include "DeckDocument.h"
#include "FindItem.h"
#include "MprisPlayer.h"
#include "QuilletApp.h"
#include "RepositoryServer.h"
#include "TestSetup.h"
#include "VoiceQuizEngine.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>
#include <memory>

// The QML modules are linked in statically; these lines keep their plugins in the executable, and
// without them the engine would not find the modules when it loads the window.
Q_IMPORT_QML_PLUGIN(Quillet_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_QuizPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)

using namespace Qt::StringLiterals;

// The nonstop quiz as the main window shows it, over whichever screen is open, and the window as
// the desktop's media controls raise it.
class TestVoiceQuizBar : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RepositoryServer> m_server;
    std::unique_ptr<QuilletApp> m_app;
    // Belongs to the app, so it is only valid while m_app is, and cleanup() clears it.
    QQuickWindow *m_window = nullptr;

    // Naming a connection that was never made gives an unconnected one, so by default the app
    // stays off the session bus. Returns once the decks are loaded and the grid has the focus, the
    // state that the tests start from.
    void open(QDBusConnection bus = QDBusConnection(u"no bus"_s))
    {
        AppCore::Setup setup = testSetup(m_folder->path(), m_server->decksUrl());
        setup.bus = std::move(bus);
        m_app = std::make_unique<QuilletApp>(std::move(setup));
        m_window = m_app->openWindow();
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // startQuiz() dereferences a deck looked up in the store, so the load has to be over
        // first.
        QTRY_VERIFY(!m_app->store().loading());
        QTRY_VERIFY(grid()->hasActiveFocus());
    }
    VoiceQuizEngine &quiz() { return m_app->core().voiceQuiz(); }
    void startQuiz() { quiz().start(*m_app->store().deck(u"planets"_s)); }
    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }
    QQuickItem *bar() const { return item(u"voiceQuizBar"_s); }
    // Needs the bar item itself, which exists even while it is hidden.
    QQuickItem *inBar(const QString &name) const { return findItem(bar(), name); }
    QQuickItem *grid() const { return item(u"deckGrid"_s); }
    QString text(const QString &name) const { return inBar(name)->property("text").toString(); }

private Q_SLOTS:
    void init()
    {
        // Qt Test forgets this after each test function, so it is set again here. Any warning, QML
        // binding errors included, then fails the test.
        QTest::failOnWarning(QRegularExpression(u".*"_s));
        m_folder = std::make_unique<QTemporaryDir>();
        // The served files get a folder of their own, below the one the app is given.
        QDir(m_folder->path()).mkpath(u"repository"_s);
        QFile file(m_folder->filePath(u"repository/decks.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The 12 cards give "Card 1 of 12" below; the second deck has an Arabic name for the test
        // of the layout's direction.
        file.write(DeckDocument::write(
            DeckFile{{deckOf(u"planets"_s, u"Planets"_s, 12),
                      deckOf(u"arabic"_s, u"\u0627\u0644\u0643\u0648\u0627\u0643\u0628"_s, 2)}}));
        file.close();
        m_server = std::make_unique<RepositoryServer>(u"owner"_s, m_folder->filePath(u"repository"_s));
        QVERIFY(m_server->listen().ok());
    }

    // The app goes first, since it talks to the server, and the folder last, since both have used
    // it.
    void cleanup()
    {
        m_app.reset();
        m_server.reset();
        m_folder.reset();
        m_window = nullptr;
    }

    void showsTheDeckAndTheCardWhileTheQuizPlays()
    {
        open();
        QVERIFY(bar());
        // The bar is in the scene from the start and only hidden, so its absence here would be a
        // different failure.
        QVERIFY(!bar()->isVisible());
        startQuiz();
        QTRY_VERIFY(bar()->isVisible());
        QVERIFY(bar()->height() > 0);
        QCOMPARE(text(u"voiceQuizDeck"_s), u"Planets"_s);
        QCOMPARE(text(u"voiceQuizCard"_s), u"Card 1 of 12"_s);
        quiz().pause();
        QCOMPARE(text(u"voiceQuizCard"_s), u"Card 1 of 12 \u00b7 Paused"_s);
        // Moving on while paused also resumes: the label shows card 2 with no "Paused" after it.
        quiz().next();
        QCOMPARE(text(u"voiceQuizCard"_s), u"Card 2 of 12"_s);
        // Over a screen pushed on the home screen too, without covering it.
        m_app->navigation().openStudy(0);
        QTRY_VERIFY(item(u"studying"_s));
        QVERIFY(bar()->isVisible());
        // The top of the screens area lies at or below the bar's height, so the bar takes room
        // from the screen rather than lying over it.
        QVERIFY(item(u"screens"_s)->mapToScene({0, 0}).y() >= bar()->height());
        quiz().stop();
        QVERIFY(!bar()->isVisible());
        // The height goes back to zero too, which returns that room to the screens.
        QCOMPARE(bar()->height(), 0.0);
    }

    // An Arabic deck's bar runs from the right: its name first, the stop button at the left end.
    void laysOutByTheDirectionOfTheDeckName_data()
    {
        QTest::addColumn<QString>("deck");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << u"planets"_s << false;
        QTest::newRow("right to left") << u"arabic"_s << true;
    }
    void laysOutByTheDirectionOfTheDeckName()
    {
        QFETCH(QString, deck);
        QFETCH(bool, rightToLeft);
        open();
        quiz().start(*m_app->store().deck(deck));
        QTRY_VERIFY(bar()->isVisible());
        // Scene coordinates, because the items may have different parents and their own x values
        // could not be compared.
        const auto left = [this](const QString &name) { return inBar(name)->mapToScene({0, 0}).x(); };
        // For "planets" the stop button is not left of the name, so the comparison gives false;
        // for "arabic" it must give true.
        QCOMPARE(left(u"voiceQuizStop"_s) < left(u"voiceQuizDeck"_s), rightToLeft);
        // The effective value is the alignment after any mirroring. The card line is English in
        // both rows, so its own letters would not move it to the right.
        QCOMPARE(inBar(u"voiceQuizCard"_s)->property("effectiveHorizontalAlignment").toInt(),
                 int(rightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    }

    // Tab reaches the stop button, which shows its focus ring; Space or Return stops the quiz and
    // the keys go back to the screen.
    void stopsFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void stopsFromTheKeyboard()
    {
        QFETCH(int, key);
        open();
        startQuiz();
        QQuickItem *stop = inBar(u"voiceQuizStop"_s);
        QQuickItem *ring = findItem(stop, u"focusRing"_s);
        QVERIFY(ring);
        QVERIFY(!ring->isVisible());
        // Bounded, so that a button Tab cannot reach fails the check below instead of looping
        // forever.
        for (int tab = 0; tab < 30 && !stop->hasActiveFocus(); ++tab)
            QTest::keyClick(m_window, Qt::Key_Tab);
        QVERIFY(stop->hasActiveFocus());
        QVERIFY(ring->isVisible());
        QTest::keyClick(m_window, Qt::Key(key));
        // Checked without waiting: the key press stops the quiz, hides the bar and returns the
        // focus before keyClick() comes back.
        QVERIFY(!quiz().isRunning());
        QVERIFY(!bar()->isVisible());
        QVERIFY(grid()->hasActiveFocus());
    }

    // Unlike the keyboard way, the button must not hold on to the focus after a click, or the
    // arrow keys would stop moving through the grid.
    void clickingStopLeavesTheKeysWithTheScreen()
    {
        open();
        startQuiz();
        QQuickItem *stop = inBar(u"voiceQuizStop"_s);
        // The click is aimed at the middle of the button, which is only known once the layout has
        // given it a size.
        QTRY_VERIFY(stop->width() > 0);
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          stop->mapToScene(QPointF(stop->width() / 2, stop->height() / 2)).toPoint());
        QVERIFY(!quiz().isRunning());
        QVERIFY(grid()->hasActiveFocus());
    }

    // The app has a window to raise; the desktop's media controls bring it back.
    void mediaControlsRaiseTheWindow()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run inside scripts/headless-session");
        open(QDBusConnection::sessionBus());
        startQuiz();
        QVERIFY(m_app->core().mediaRemote().registered());
        // Calls the player from a separate gdbus process. The player answers from this thread, so
        // the wait has to run the event loop, as the spy does; the reply comes back as gdbus
        // prints it, "(<true>,)" for a true property.
        const auto call = [](const QStringList &arguments) {
            QProcess process;
            process.start(u"gdbus"_s,
                          QStringList{u"call"_s, u"--session"_s, u"--dest"_s, MprisPlayer::serviceName,
                                      u"--object-path"_s, MprisPlayer::objectPath, u"--method"_s} +
                              arguments);
            QSignalSpy done(&process, &QProcess::finished);
            done.wait(10'000);
            return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        };
        QCOMPARE(call({u"org.freedesktop.DBus.Properties.Get"_s, u"org.mpris.MediaPlayer2"_s, u"CanRaise"_s}),
                 u"(<true>,)"_s);
        m_window->hide();
        // The offscreen platform warns about raise(), which init() would turn into a failure. The
        // message is expected only there, because an expected message that does not come fails the
        // test as well.
        if (QGuiApplication::platformName() == u"offscreen"_s)
            QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
        call({u"org.mpris.MediaPlayer2.Raise"_s});
        QTRY_VERIFY(m_window->isVisible());
        quiz().stop();
    }
};

QTEST_MAIN(TestVoiceQuizBar)
#include "tst_voicequizbar.moc"
