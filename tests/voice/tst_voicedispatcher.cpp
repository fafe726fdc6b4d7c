/*
 * Checks how phrases turn into quiz actions and how a whole voice conversation runs from its first
 * utterance to its exit code. The Fixture joins scripted utterances, in-process actions, a quiz
 * engine and a dispatcher, with one recording voice for the dispatcher's lines and another for the
 * quiz's. A recorded line ends when a test calls finishCurrent(), so the conversation tests have
 * to step it forward, mostly through run() or sayNextLine(). What the dispatcher prints, its
 * errors and its exit code reach the tests through its signals. The phrase tests call
 * QuilletShortcuts directly, and the last two feed TypedUtterances from given lines or a pipe.
 */
#include "DeckDocument.h"
#include "DeckStore.h"
#include "Http.h"
#include "LocalVoiceActions.h"
#include "ManualGapTimer.h"
#include "OfflineDecks.h"
#include "Preferences.h"
#include "ProgressStore.h"
#include "QuilletShortcuts.h"
#include "QuizError.h"
#include "RecordingSynthesiser.h"
#include "RepositoryServer.h"
#include "ScriptedUtterances.h"
#include "StudyProgress.h"
#include "TypedUtterances.h"
#include "VoiceDispatcher.h"
#include "VoiceQuizEngine.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Action = QuilletShortcuts::Action;
using Expect = UtteranceSource::Expect;

// Registers Action as a metatype so that a QTest data column can hold it and QFETCH can read it
// back. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Action)

namespace {

// One card in each deck makes the question certain whatever the random generators draw: planets
// can only ask "Red planet?" and moons only "Largest moon?".
const Deck planets{u"planets"_s, u"Planets"_s, {{u"Red planet"_s, u"Mars"_s}}};
const Deck moons{u"moons"_s, u"Moons"_s, {{u"Largest moon"_s, u"Ganymede"_s}}};
// Compared character by character with both the printed line and the spoken one, so a change to
// the app's wording has to be made here too.
const QString nonstopDialog =
    u"Starting Planets. I'll read a card, give you a moment, then say the answer. Use next to skip, pause to stop."_s;

} // namespace

// The `quillet voice` conversation hosting the actions and the quiz, with scripted utterances and
// recorded speech: each line is said to its end when the test says so.
class TestVoiceDispatcher : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // The quiz and the dispatcher take ownership of the voices and the gap timer; the raw
        // pointers kept here are for driving them and are valid only as long as those owners live.
        // Fixed seeds make the random choices repeat from run to run.
        explicit Fixture(QStringList utterances, bool cached = true)
            : source(std::move(utterances)), quiz(progress, std::unique_ptr<Synthesiser>(quizSpeech),
                                                  std::unique_ptr<GapTimer>(quizGaps), QRandomGenerator(2)),
              actions(
                  decks, preferences, progress, QRandomGenerator(1),
                  [this](const Deck &deck, const QString &introduction) { quiz.start(deck, introduction); },
                  [this] { quiz.stop(); }),
              dispatcher(source, decks, std::unique_ptr<Synthesiser>(speech), actions, &quiz)
        {
            // Stored before any test calls start(), so the decks are there when first asked for.
            // With `cached` false the load goes to a closed origin and fails with a refused
            // connection.
            if (cached)
                QVERIFY(preferences.setData(DeckStore::cacheKey,
                                            DeckDocument::write(DeckFile{{planets, moons}})));
            connect(&dispatcher, &VoiceDispatcher::printed, &dispatcher,
                    [this](const QString &line) { out << line; });
            connect(&dispatcher, &VoiceDispatcher::errorPrinted, &dispatcher,
                    [this](const QString &line) { err << line; });
            // The code stays empty until the conversation finishes, which keeps "still running"
            // apart from an exit code of 0.
            connect(&dispatcher, &VoiceDispatcher::finished, &dispatcher,
                    [this](int code) { exitCode = code; });
        }

        // Says each line of the conversation to its end until it finishes; absent when it does not.
        std::optional<int> run()
        {
            dispatcher.start();
            // Stops on an exit code, or when sayNextLine() gives up because the quiz plays or the
            // wait timed out. In those last two cases the caller gets an empty result, which no
            // comparison with a code accepts.
            while (!exitCode && sayNextLine()) {
            }
            return exitCode;
        }
        // Waits for the dispatcher's next line and says it to its end; false once it has finished or
        // the quiz it hosts plays.
        bool sayNextLine()
        {
            // Lines beyond this count are new. With one line already finished, the wait below goes
            // on until the list holds a second.
            const qsizetype said = m_finished;
            const auto newLine = [&] { return speech->lines.size() > said; };
            // The wait also ends on an exit code or a playing quiz, so newLine() is asked again
            // afterwards. A line that came together with either of them is still said to its end
            // before false is returned.
            if (!QTest::qWaitFor([&] { return exitCode || quiz.isRunning() || newLine(); }) || !newLine())
                return false;
            // Counted before the line is finished: if finishing it makes the dispatcher start its
            // next line at once, that line must still count as new, or the next call would wait
            // for a line that is already there.
            m_finished = speech->lines.size();
            speech->finishCurrent();
            return true;
        }

        // Declared first and so destroyed last, because the preferences keep their data in this
        // folder.
        QTemporaryDir folder;
        Preferences preferences{folder.path()};
        ProgressStore progress{preferences};
        QNetworkAccessManager network;
        Http http{network};
        OfflineDecks decks{preferences, http,
                           RepositoryServer::closedOrigin().resolved(QUrl(u"/decks.json"_s))};
        ScriptedUtterances source;
        // Members are initialised in the order of their declaration. These pointers have to stay
        // above the quiz and the dispatcher, whose initialisers wrap them in unique_ptr and would
        // otherwise read them before they are set.
        RecordingSynthesiser *speech = new RecordingSynthesiser;
        RecordingSynthesiser *quizSpeech = new RecordingSynthesiser;
        ManualGapTimer *quizGaps = new ManualGapTimer;
        VoiceQuizEngine quiz;
        LocalVoiceActions actions;
        VoiceDispatcher dispatcher;
        QStringList out;
        QStringList err;
        std::optional<int> exitCode;

    private:
        // How many of the dispatcher's lines sayNextLine() has already dealt with; the quiz's own
        // lines are not counted.
        qsizetype m_finished = 0;
    };

private Q_SLOTS:
    void commandPhrasesWriteOutEveryPhrase()
    {
        // Each pattern is written out for every deck before the next pattern begins, and a pattern
        // without a deck appears once. Two decks give 1 + 3 × 2 phrases for a single question, 4 ×
        // 2 + 1 for the nonstop quiz and 2 for stopping: 18 in all.
        QCOMPARE(QuilletShortcuts::commandPhrases({u"Planets"_s, u"Moons"_s}),
                 (QStringList{
                     u"Quiz me in Quillet"_s,
                     u"Quiz me on Planets in Quillet"_s,
                     u"Quiz me on Moons in Quillet"_s,
                     u"Quiz me on Planets using Quillet"_s,
                     u"Quiz me on Moons using Quillet"_s,
                     u"Ask me a Planets question in Quillet"_s,
                     u"Ask me a Moons question in Quillet"_s,
                     u"Keep quizzing me on Planets in Quillet"_s,
                     u"Keep quizzing me on Moons in Quillet"_s,
                     u"Nonstop quiz on Planets in Quillet"_s,
                     u"Nonstop quiz on Moons in Quillet"_s,
                     u"Nonstop quiz on Planets using Quillet"_s,
                     u"Nonstop quiz on Moons using Quillet"_s,
                     u"Drill me on Planets in Quillet"_s,
                     u"Drill me on Moons in Quillet"_s,
                     u"Start a nonstop quiz in Quillet"_s,
                     u"Stop the quiz in Quillet"_s,
                     u"End the quiz in Quillet"_s,
                 }));
        // Every written-out phrase is understood as what it asks for.
        for (const QString &phrase : QuilletShortcuts::commandPhrases({u"Kitchen chemistry"_s}))
            QVERIFY2(QuilletShortcuts::match(phrase), qPrintable(phrase));
    }

    void matchesPhrases_data()
    {
        QTest::addColumn<QString>("utterance");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("deck"); // the words in the deck's place; empty: none

        QTest::newRow("quiz me on") << u"Quiz me on Planets in Quillet"_s << true << Action::QuizMe
                                    << u"planets"_s;
        // The deck's words come back in lower case with single spaces and no comma, but "the" is
        // kept. Finding the deck despite the article happens later, as the "the planets" row of
        // asksWhichDeck shows.
        QTest::newRow("case, punctuation and spaces ignored")
            << u"QUIZ me on the outer   planets, using Quillet."_s << true << Action::QuizMe
            << u"the outer planets"_s;
        QTest::newRow("ask me a") << u"Ask me a planets question in Quillet"_s << true << Action::QuizMe
                                  << u"planets"_s;
        QTest::newRow("quiz me without a deck")
            << u"quiz me in quillet"_s << true << Action::QuizMe << QString();
        // Only the closing "in Quillet" ends the deck's name; cutting at the first "in" would
        // leave just "life".
        QTest::newRow("a deck name holding 'in'")
            << u"Drill me on Life in Rome in Quillet"_s << true << Action::NonstopQuiz << u"life in rome"_s;
        QTest::newRow("keep quizzing")
            << u"keep quizzing me on moons in quillet"_s << true << Action::NonstopQuiz << u"moons"_s;
        QTest::newRow("nonstop without a deck")
            << u"Start a nonstop quiz in Quillet"_s << true << Action::NonstopQuiz << QString();
        QTest::newRow("stop") << u"Stop the quiz in Quillet!"_s << true << Action::StopQuiz << QString();
        QTest::newRow("end") << u"end the quiz in quillet"_s << true << Action::StopQuiz << QString();
        // A phrase that needs a deck does not match when no words stand in its place, unlike "quiz
        // me in quillet", which is a pattern of its own.
        QTest::newRow("an empty deck") << u"quiz me on in quillet"_s << false << Action::QuizMe << QString();
        QTest::newRow("without the app") << u"quiz me on planets"_s << false << Action::QuizMe << QString();
        QTest::newRow("more words") << u"stop the quiz in quillet now"_s << false << Action::QuizMe
                                    << QString();
    }

    void matchesPhrases()
    {
        QFETCH(QString, utterance);
        QFETCH(bool, matched);
        QFETCH(Action, action);
        QFETCH(QString, deck);
        const std::optional<QuilletShortcuts::Match> match = QuilletShortcuts::match(utterance);
        QCOMPARE(bool(match), matched);
        // For rows that must not match, the action and deck columns are only fillers and are not
        // compared. In matching rows an empty deck means that the match must carry no deck at all,
        // not an empty string.
        if (matched)
            QCOMPARE(*match,
                     (QuilletShortcuts::Match{action, deck.isEmpty() ? std::nullopt : std::optional(deck)}));
    }

    void answersAQuestionAcrossTwoUtterances()
    {
        Fixture f({u"Quiz me on planets in Quillet"_s, u"it's Mars!"_s});
        QCOMPARE(f.run(), VoiceDispatcher::performed);
        QCOMPARE(f.out, (QStringList{u"Red planet?"_s, u"Correct! Mars."_s}));
        QCOMPARE(f.speech->lines, f.out);
        // One right answer puts the card in box 2. The key is the deck's id and the card's front,
        // joined by a bar.
        QCOMPARE(StudyProgress::readBoxes(f.preferences).value(u"planets|Red planet"_s), 2);

        // A command with the decks' phrases, its answer with none, then the next command.
        QCOMPARE(f.source.requests.size(), 3);
        QCOMPARE(f.source.requests[0].expect, Expect::Command);
        QCOMPARE(f.source.requests[0].commandPhrases,
                 QuilletShortcuts::commandPhrases({u"Planets"_s, u"Moons"_s}));
        QCOMPARE(f.source.requests[1].expect, Expect::Answer);
        QCOMPARE(f.source.requests[1].commandPhrases, QStringList());
        QCOMPARE(f.source.requests[2].expect, Expect::Command);
    }

    void asksWhichDeck_data()
    {
        QTest::addColumn<QStringList>("utterances");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QStringList>("err");
        QTest::addColumn<int>("exitCode");

        const QString which = u"Which deck?"_s;
        const QString notFound = QuizError::deckNotFound().description();
        QTest::newRow("no deck in the phrase")
            << QStringList{u"quiz me in quillet"_s, u"moons"_s, u"Ganymede"_s}
            << QStringList{which, u"Largest moon?"_s, u"Correct! Ganymede."_s} << QStringList() << 0;
        // An unknown deck in the command leads to the question instead of an error. Only a second
        // unknown name, as in the next row, is reported and ends with code 1.
        QTest::newRow("a deck it does not know, then one it does")
            << QStringList{u"nonstop quiz on Jupiter in quillet"_s, u"the planets"_s}
            << QStringList{which, nonstopDialog} << QStringList() << 0;
        QTest::newRow("no deck it knows either time")
            << QStringList{u"quiz me on Jupiter in quillet"_s, u"Jupiter"_s} << QStringList{which}
            << QStringList{notFound} << 1;
    }

    void asksWhichDeck()
    {
        QFETCH(QStringList, utterances);
        QFETCH(QStringList, out);
        QFETCH(QStringList, err);
        QFETCH(int, exitCode);
        Fixture f(utterances);
        f.dispatcher.start();
        while (f.sayNextLine()) {
        }
        // In the nonstop row sayNextLine() returns false because the quiz plays, and the
        // dispatcher does not finish while it hosts one. Stopping the quiz lets the exit code
        // arrive.
        f.quiz.stop();
        QTRY_COMPARE(f.exitCode, exitCode);
        QCOMPARE(f.out, out);
        QCOMPARE(f.err, err);
        // Failures are said too; a nonstop quiz's dialog by the quiz.
        QCOMPARE(f.speech->lines + f.quizSpeech->lines, out + err);
    }

    void lastUtteranceDecidesTheExitCode_data()
    {
        QTest::addColumn<QStringList>("utterances");
        QTest::addColumn<int>("exitCode");
        // The first row's only utterance fits no phrase. In the second, an understood command
        // makes up for the "hello" before it, even though its question is never answered.
        QTest::newRow("no phrase") << QStringList{u"hello there"_s} << VoiceDispatcher::notUnderstood;
        QTest::newRow("a deck not found")
            << QStringList{u"hello"_s, u"quiz me on moons in quillet"_s} << VoiceDispatcher::performed;
        QTest::newRow("nothing said") << QStringList() << VoiceDispatcher::notUnderstood;
        // The stop command succeeds, but the input ends while a deck is still being asked for, so
        // the later, incomplete request decides the code.
        QTest::newRow("ended at which deck")
            << QStringList{u"stop the quiz in quillet"_s, u"quiz me in quillet"_s}
            << VoiceDispatcher::notUnderstood;
    }

    void lastUtteranceDecidesTheExitCode()
    {
        QFETCH(QStringList, utterances);
        QFETCH(int, exitCode);
        Fixture f(utterances);
        QCOMPARE(f.run(), exitCode);
    }

    void aPhraseNotUnderstoodGetsTheHelp()
    {
        Fixture f({u"what can you do"_s});
        QCOMPARE(f.run(), VoiceDispatcher::notUnderstood);
        QCOMPARE(f.out.constFirst(), u"Sorry, I didn't understand that. You can say:"_s);
        // Each action's phrases under its title.
        QCOMPARE(f.out.mid(1, 6),
                 (QStringList{u"Quiz Me"_s, u"  Quiz me in Quillet"_s, u"  Quiz me on <deck> in Quillet"_s,
                              u"  Quiz me on <deck> using Quillet"_s,
                              u"  Ask me a <deck> question in Quillet"_s, u"Nonstop Quiz"_s}));
        // One apology, then three titles with 4, 5 and 2 phrases under them, then the line of
        // decks: 1 + 5 + 6 + 3 + 1 = 16. The nonstop phrases, at 7 to 11, are checked only through
        // this count.
        QCOMPARE(f.out.size(), 16);
        QCOMPARE(f.out.mid(12, 4), (QStringList{u"Stop Quiz"_s, u"  Stop the quiz in Quillet"_s,
                                                u"  End the quiz in Quillet"_s, u"Decks: Planets, Moons"_s}));
        // The list of phrases is only printed; the voice says the apology alone, without "You can
        // say:".
        QCOMPARE(f.speech->lines, QStringList{u"Sorry, I didn't understand that."_s});
    }

    void decksThatDoNotLoadAreSaid()
    {
        Fixture f({u"quiz me on planets in quillet"_s, u"stop the quiz in quillet"_s}, false);
        // The failed load does not end the conversation: the stop command after it is still heard,
        // and its success sets the exit code.
        QCOMPARE(f.run(), VoiceDispatcher::performed);
        QCOMPARE(f.err.size(), 1);
        QVERIFY2(f.err[0].contains(u"Connection refused"_s), qPrintable(f.err[0]));
        // Stopping needs no deck.
        QCOMPARE(f.out, QStringList{u"Quiz stopped."_s});
    }

    void hostsTheNonstopQuizUntilItStops_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("by voice") << u"voice"_s;
        QTest::newRow("by the media keys") << u"keys"_s;
        QTest::newRow("by Ctrl+C") << u"interrupt"_s;
    }

    void hostsTheNonstopQuizUntilItStops()
    {
        QFETCH(QString, how);
        // Only the voice row has a second utterance. In the others the input runs out while the
        // quiz plays, so something else has to stop it.
        QStringList utterances{u"Nonstop quiz on planets in Quillet"_s};
        if (how == u"voice"_s)
            utterances.append(u"stop the quiz in quillet"_s);
        Fixture f(utterances);
        f.dispatcher.start();
        QTRY_COMPARE(f.out.value(0), nonstopDialog);
        // The quiz says its dialog itself; the dispatcher only prints it.
        QCOMPARE(f.quizSpeech->lines.value(0), nonstopDialog);

        if (how == u"voice"_s) {
            QTRY_COMPARE(f.speech->lines, QStringList{u"Quiz stopped."_s});
            QVERIFY(!f.quiz.isRunning());
            f.speech->finishCurrent();
        } else {
            // The input has ended; the quiz plays on, its first card after its dialog.
            QTRY_COMPARE(f.source.requests.size(), 2);
            // The first card needs two steps: the dialog's end, then the gap after it. Only then
            // is "Red planet" read out.
            f.quizSpeech->finishCurrent();
            f.quizGaps->elapse();
            QCOMPARE(f.quizSpeech->lines, (QStringList{nonstopDialog, u"Red planet"_s}));
            QVERIFY(f.speech->lines.isEmpty());
            // Gives a finish that is already queued the chance to arrive, so that the check below
            // would catch a dispatcher ending along with its input.
            QCoreApplication::processEvents();
            QVERIFY(!f.exitCode);
            // The media keys row stops the quiz behind the dispatcher's back, while the Ctrl+C row
            // goes through the dispatcher. Both have to end with the quiz stopped and the code for
            // success.
            if (how == u"keys"_s)
                f.quiz.stop();
            else
                f.dispatcher.interrupt();
        }
        QTRY_COMPARE(f.exitCode, VoiceDispatcher::performed);
        QVERIFY(!f.quiz.isRunning());
    }

    void typedLinesArriveAsTheyAreTyped()
    {
        int pipe[2];
        QCOMPARE(::pipe(pipe), 0);
        TypedUtterances typed(pipe[0]);
        QSignalSpy heard(&typed, &UtteranceSource::heard);
        QSignalSpy ended(&typed, &UtteranceSource::ended);
        const auto type = [&](const char *text) { QVERIFY(::write(pipe[1], text, qstrlen(text)) > 0); };

        typed.next(Expect::Command, {});
        // Half a line must not be reported. The event loop runs before the rest is written, so the
        // source may read the two pieces separately and has to join them.
        type("quiz me on pla");
        QCoreApplication::processEvents();
        // Holds the end of the first line with its carriage return, an empty line, a line of
        // spaces and the start of an answer. Only one utterance may come of it, since next() was
        // called once.
        type("nets in quillet\r\n\n   \nit");
        QTRY_COMPARE(heard.size(), 1);
        QCOMPARE(heard[0][0].toString(), u"quiz me on planets in quillet"_s);

        // The "it" already written is kept for this request and joined with what follows to "it's
        // Mars"; the blank lines between are skipped.
        typed.next(Expect::Answer, {});
        type("'s Mars");
        ::close(pipe[1]); // the last line needs no line feed
        QTRY_COMPARE(heard.size(), 2);
        QCOMPARE(heard[1][0].toString(), u"it's Mars"_s);
        QVERIFY(ended.isEmpty());

        // The end of the input is announced only in reply to another request, not together with
        // the last line.
        typed.next(Expect::Command, {});
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(heard.size(), 2);
        ::close(pipe[0]);
    }

    void givenLinesAndAClosedInputEnd()
    {
        // The second entry is blank and therefore skipped, so the second next() reports the end
        // instead of an utterance.
        TypedUtterances given({u"stop the quiz in quillet"_s, u"  "_s});
        QSignalSpy heard(&given, &UtteranceSource::heard);
        QSignalSpy ended(&given, &UtteranceSource::ended);
        given.next(Expect::Command, {});
        QVERIFY(heard.isEmpty()); // never from inside next()
        QTRY_COMPARE(heard.size(), 1);
        given.next(Expect::Command, {});
        QTRY_COMPARE(ended.size(), 1);

        int pipe[2];
        QCOMPARE(::pipe(pipe), 0);
        ::close(pipe[0]);
        ::close(pipe[1]);
        // The descriptor is already closed, so reading from it fails; the source has to report
        // that as the end of input rather than leave the caller waiting.
        TypedUtterances closed(pipe[0]);
        QSignalSpy closedEnded(&closed, &UtteranceSource::ended);
        closed.next(Expect::Command, {});
        QTRY_COMPARE(closedEnded.size(), 1);
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop the waits depend on and
// needs no display.
QTEST_GUILESS_MAIN(TestVoiceDispatcher)
#include "tst_voicedispatcher.moc"
