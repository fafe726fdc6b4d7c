/*
 * Tests how SpeechEngine picks a voice's locale and an engine, then speaks real lines and follows
 * them to their end. The choices are checked from tables and need no sound. The other tests put
 * TextToSpeechSynthesiser, and once CardSpeaker, on an engine and match the utterance numbers
 * returned by say() with those in the started, finished and cancelled signals. They skip when no
 * PulseAudio socket is found, and their engines are local variables, gone before cleanupTestCase()
 * settles the audio.
 */
#include "CardSpeaker.h"
#include "Preferences.h"
#include "SpeechEngine.h"
#include "TextToSpeechSynthesiser.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextToSpeech>

using namespace Qt::StringLiterals;

// The real engines, end to end: they need a sound server (scripts/headless-session starts
// PulseAudio with a null sink), or flite reports no audio device and speech-dispatcher hangs.
class TestSpeechEngine : public QObject
{
    Q_OBJECT

    static constexpr int reportTimeout = 30'000;

    // Looks for PulseAudio's socket file in the runtime directory without connecting to it. It
    // reads XDG_RUNTIME_DIR at each call, so a test that changes the variable has to put it back.
    static bool soundServerRuns()
    {
        return QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + u"/pulse/native"_s);
    }
    // Shared by the tests that run once per engine; an engine that this Qt installation does not
    // offer gets no row.
    static void addEngineRows()
    {
        QTest::addColumn<QString>("engine");
        for (const QString &engine : {u"flite"_s, u"speechd"_s}) {
#ifdef __SANITIZE_ADDRESS__
            // libspeechd lists its hundreds of voices for minutes under AddressSanitizer.
            if (engine == u"speechd"_s)
                continue;
#endif
            if (QTextToSpeech::availableEngines().contains(engine))
                QTest::newRow(qPrintable(engine)) << engine;
        }
    }

private Q_SLOTS:
    // Every engine of the tests is gone by now; the process ends as the app does.
    void cleanupTestCase()
    {
        SpeechEngine::settleAudio();
    }

    // The rows fix the order of preference: the exact locale, the same language from another
    // country, American English, any English, and then none. A French system offered British,
    // American and German voices gets American, although British is listed first.
    void speaksInTheSystemsLanguage_data()
    {
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale swissGerman(QLocale::German, QLocale::Switzerland);
        const QLocale british(QLocale::English, QLocale::UnitedKingdom);
        const QLocale american(QLocale::English, QLocale::UnitedStates);
        const QLocale french(QLocale::French, QLocale::France);
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QList<QLocale>>("available");
        QTest::addColumn<std::optional<QLocale>>("chosen");
        // The match stands second in the list, so taking the first voice would fail here.
        QTest::newRow("the system's own") << british << QList{american, british} << std::optional(british);
        QTest::newRow("same language elsewhere")
            << swissGerman << QList{american, german} << std::optional(german);
        QTest::newRow("no voice: American English")
            << french << QList{british, american, german} << std::optional(american);
        QTest::newRow("no voice: any English") << french << QList{german, british} << std::optional(british);
        QTest::newRow("C locale") << QLocale::c() << QList{american} << std::optional(american);
        // An empty optional: a voice in an unrelated language is not used as a last resort.
        QTest::newRow("nothing fits") << french << QList{german} << std::optional<QLocale>();
    }
    void speaksInTheSystemsLanguage()
    {
        QFETCH(QLocale, system);
        QFETCH(QList<QLocale>, available);
        QFETCH(std::optional<QLocale>, chosen);
        QCOMPARE(SpeechEngine::speechLocale(system, available), chosen);
    }

    // A forced engine wins whether or not speech-dispatcher runs; "auto", or a name that is not
    // known, gives speechd if it runs and flite if not.
    void choosesTheEngine_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("speechDispatcherRuns");
        QTest::addColumn<QString>("engine");
        QTest::newRow("auto, none running") << u"auto"_s << false << u"flite"_s;
        QTest::newRow("auto, desktop runs one") << u"auto"_s << true << u"speechd"_s;
        QTest::newRow("forced flite") << u"flite"_s << true << u"flite"_s;
        QTest::newRow("forced speechd") << u"speechd"_s << false << u"speechd"_s;
        QTest::newRow("unknown is auto") << u"festival"_s << false << u"flite"_s;
    }
    void choosesTheEngine()
    {
        QFETCH(QString, setting);
        QFETCH(bool, speechDispatcherRuns);
        QFETCH(QString, engine);
        // Stands in for the user's runtime directory, so a speech-dispatcher on the test machine
        // does not affect the result.
        QTemporaryDir runtime;
        if (speechDispatcherRuns) {
            QVERIFY(QDir(runtime.path()).mkpath(u"speech-dispatcher"_s));
            // An ordinary file at the socket's path is enough to count as running here.
            QFile socket(runtime.path() + u"/speech-dispatcher/speechd.sock"_s);
            QVERIFY(socket.open(QIODevice::WriteOnly));
        }
        const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        qputenv("QUILLET_SPEECH_ENGINE", setting.toUtf8());
        // speech-dispatcher clients also take an address from this variable, which could override
        // the prepared directory.
        qunsetenv("SPEECHD_ADDRESS");
        const QString chosen = SpeechEngine::chosenEngine();
        // Restored before the comparison, because a failing QCOMPARE returns at once and the sound
        // tests find the PulseAudio socket through this variable.
        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
        qunsetenv("QUILLET_SPEECH_ENGINE");
        QCOMPARE(chosen, engine);
    }

    void speaksAndReportsTheEnd_data()
    {
        addEngineRows();
    }
    void speaksAndReportsTheEnd()
    {
        QFETCH(QString, engine);
        // Comes before the engine is built, since building or using one without a sound server may
        // hang.
        if (!soundServerRuns())
            QSKIP("no sound server: run inside scripts/headless-session");
        SpeechEngine speech(engine);
        QSignalSpy ready(&speech, &SpeechEngine::engineReady);
        TextToSpeechSynthesiser synthesiser(speech);
        QSignalSpy started(&synthesiser, &Synthesiser::started);
        QSignalSpy finished(&synthesiser, &Synthesiser::finished);
        QSignalSpy cancelled(&synthesiser, &Synthesiser::cancelled);

        // Spoken without waiting for engineReady; the line must survive the engine's start-up and
        // finish all the same.
        const auto line = synthesiser.say(u"Card one of three."_s);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, reportTimeout);
        // value(0) gives an empty default if the signal did not come, so the comparison fails
        // instead of reading past the end.
        QCOMPARE(ready.value(0).value(0).toString(), engine);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0][0].value<Synthesiser::Utterance>(), line);
        QCOMPARE(finished[0][0].value<Synthesiser::Utterance>(), line);

        // An empty line, which the engines themselves never report, ends too.
        const auto empty = synthesiser.say(QString());
        // The spy keeps counting from the first line, so the second report makes 2 and sits at
        // index 1.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, reportTimeout);
        QCOMPARE(finished[1][0].value<Synthesiser::Utterance>(), empty);
        QVERIFY(cancelled.isEmpty());
    }

    void cutOffLinesAreToldApart_data()
    {
        addEngineRows();
    }
    void cutOffLinesAreToldApart()
    {
        QFETCH(QString, engine);
        if (!soundServerRuns())
            QSKIP("no sound server: run inside scripts/headless-session");
        SpeechEngine speech(engine);
        // Two synthesisers on one engine: a line from either one cuts off the other's.
        TextToSpeechSynthesiser quiz(speech);
        TextToSpeechSynthesiser reader(speech);
        QSignalSpy quizStarted(&quiz, &Synthesiser::started);
        QSignalSpy quizCancelled(&quiz, &Synthesiser::cancelled);
        QSignalSpy quizFinished(&quiz, &Synthesiser::finished);
        QSignalSpy readerFinished(&reader, &Synthesiser::finished);

        const QString longLine =
            u"This is a long sentence, long enough that it is still being spoken when it is cut off."_s;
        const auto first = quiz.say(longLine);
        // Waits until the line is really being spoken, so that stop() interrupts speech and not a
        // line still waiting.
        QVERIFY(quizStarted.wait(reportTimeout));
        // Stopped, then replaced at once: the stop's late report must not end the new line.
        quiz.stop();
        const auto second = quiz.say(u"Short."_s);
        QTRY_COMPARE_WITH_TIMEOUT(quizFinished.size(), 1, reportTimeout);
        QCOMPARE(quizFinished[0][0].value<Synthesiser::Utterance>(), second);
        // One cancellation, bearing the first line's number, and one finish, bearing the second's:
        // the reports are not mixed up.
        QCOMPARE(quizCancelled.size(), 1);
        QCOMPARE(quizCancelled[0][0].value<Synthesiser::Utterance>(), first);

        // Another speaker of the same engine cuts the quiz's line off.
        const auto third = quiz.say(longLine);
        // The starts add up to three: the first long line, "Short." and the long line again. The
        // reader may cut in once the third is under way.
        QTRY_COMPARE_WITH_TIMEOUT(quizStarted.size(), 3, reportTimeout);
        reader.say(u"Hello."_s);
        QTRY_COMPARE_WITH_TIMEOUT(readerFinished.size(), 1, reportTimeout);
        QCOMPARE(quizCancelled.size(), 2);
        QCOMPARE(quizCancelled[1][0].value<Synthesiser::Utterance>(), third);
        // Still the finish of "Short." alone; being cut off by the reader does not count as
        // finishing.
        QCOMPARE(quizFinished.size(), 1);
    }

    void cardSpeakerOnTheRealEngine()
    {
        if (!soundServerRuns())
            QSKIP("no sound server: run inside scripts/headless-session");
        QTemporaryDir folder;
        Preferences preferences(folder.path());
        // Declared before the speaker, whose synthesiser refers to it, and so destroyed after it.
        SpeechEngine speech(u"flite"_s);
        CardSpeaker speaker(preferences, std::make_unique<TextToSpeechSynthesiser>(speech));
        speaker.speak(u"A first text that is cut off by the second one."_s);
        speaker.speak(u"Paris.\nFrance."_s);
        QVERIFY(speaker.speaking());
        // Set up after both speak() calls, so it counts just what follows: the single change to
        // silence when the second text ends. A change caused by the first text's cancellation
        // would leave the speaker silent too early.
        QSignalSpy changes(&speaker, &CardSpeaker::speakingChanged);
        QVERIFY(changes.wait(reportTimeout));
        QVERIFY(!speaker.speaking());
        QCOMPARE(changes.size(), 1);
    }
};

// No window is involved, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestSpeechEngine)
#include "tst_speechengine.moc"
