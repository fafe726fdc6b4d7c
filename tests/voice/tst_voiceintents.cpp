/*
 * Runs the voice intents against real preferences in a temporary folder, with a deck document put
 * in the cache beforehand. Asking stores a pending question in the preferences; the next call with
 * an answer compares it with the stored back, moves the card's box and removes the question, so
 * the order of the two calls matters. Starting and stopping the nonstop quiz only reach callbacks
 * that note the call. Box entries are keyed by deck id and front, joined by a bar. The executable
 * is also its own second process: one test starts it again to grade cards at the same time.
 */
#include "Awaited.h"
#include "ContinuousQuizIntent.h"
#include "DeckDocument.h"
#include "DeckStore.h"
#include "Http.h"
#include "OfflineDecks.h"
#include "Preferences.h"
#include "ProgressStore.h"
#include "QuizError.h"
#include "QuizMeIntent.h"
#include "RepositoryServer.h"
#include "StopQuizIntent.h"
#include "StudyProgress.h"

#include <QCborMap>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// No front here ends in punctuation, so tests can get the front back by cutting the last character
// of the question: "Ringed?" gives "Ringed".
const Deck planets{
    u"planets"_s,
    u"Planets"_s,
    {{u"Red planet"_s, u"Mars"_s}, {u"Largest planet"_s, u"Jupiter"_s}, {u"Ringed"_s, u"Saturn"_s}}};
// With a single card the question is certain whatever the seed, so tests can expect exact text.
const Deck solo{u"solo"_s, u"Solo"_s, {{u"Red planet"_s, u"Mars"_s}}};
const Deck empty{u"empty"_s, u"Nothing yet"_s, {}};

// Fronts run from H1 up to the count, so the child process and the test build equal decks from the
// number alone and arrive at the same keys, such as "history|H1".
Deck history(int cards)
{
    Deck deck{u"history"_s, u"History"_s, {}};
    for (int i = 1; i <= cards; ++i)
        deck.cards.append(Card{u"H%1"_s.arg(i), u"answer"_s});
    return deck;
}

const QString mars = u"planets|Red planet"_s;
const QString redPlanet = u"solo|Red planet"_s;

// Child mode "grade DIR CARDS": the app grading every card of history(CARDS) right, once each.
int runGrader(const QString &directory, int cards)
{
    Preferences preferences(directory);
    QNetworkAccessManager network;
    Http http(network);
    ProgressStore progress(preferences);
    const Deck deck = history(cards);
    for (const Card &card : deck.cards) {
        // Stops at the first grade that fails; exit code 1 is how the parent test learns of it.
        if (!progress.grade(deck, card, true))
            return 1;
    }
    return 0;
}

} // namespace

// The three voice actions on real preferences with a cached deck document; the nonstop quiz is
// recorded.
class TestVoiceIntents : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        explicit Fixture(quint32 seed = 1) : random(seed)
        {
            QVERIFY(preferences.setData(DeckStore::cacheKey,
                                        DeckDocument::write(DeckFile{{planets, solo, empty}})));
        }
        // Members are built from top to bottom and destroyed in reverse. The folder has to come
        // first, as the preferences take its path and must be gone before it is deleted.
        QTemporaryDir folder;
        Preferences preferences{folder.path()};
        ProgressStore progress{preferences};
        QNetworkAccessManager network;
        Http http{network};
        OfflineDecks decks{preferences, http, RepositoryServer::closedOrigin()};
        QRandomGenerator random;
        QList<Deck> started;
        QStringList introductions;
        int stops = 0;
        // The callbacks capture this fixture by address, so it has to stay where it was built
        // while an intent can still call them.
        VoiceServices services{decks,
                               preferences,
                               progress,
                               random,
                               [this](const Deck &deck, const QString &introduction) {
                                   started.append(deck);
                                   introductions.append(introduction);
                               },
                               [this] { ++stops; }};

        // Without an answer this asks a new question; with one it answers the question left
        // pending by an earlier call.
        Result<IntentResult> quizMe(const QString &deckId, std::optional<QString> answer = std::nullopt)
        {
            return awaited(QuizMeIntent{DeckEntity{deckId, QString()}, answer}.perform(services));
        }
        // A card without an entry reads as the lowest box, so this cannot tell never graded from
        // box 1. Tests that care look at the stored boxes themselves.
        qint64 box(const QString &key) const
        {
            return StudyProgress::readBoxes(preferences).value(key, StudyProgress::lowestBox);
        }
        void setBox(const QString &key, qint64 box)
        {
            QVERIFY(StudyProgress::writeBox(preferences, key, box));
        }
    };

    // Folds success and failure into one text, so a comparison with the expected dialog also
    // proves that the intent succeeded. Tests make it before they use -> on the result.
    static QString textOf(const Result<IntentResult> &result)
    {
        return result ? result->text : u"error: "_s + result.error().description();
    }

private Q_SLOTS:
    void matches_data()
    {
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("expected");

        QTest::newRow("the answer holds the back") << u"Paris"_s << u"it's Paris!"_s << true;
        QTest::newRow("case folded") << u"PARIS"_s << u"paris"_s << true;
        QTest::newRow("diacritics folded") << u"S\u00e3o Paulo"_s << u"Sao Paulo"_s << true;
        QTest::newRow("a combining accent as the precomposed one")
            << u"Cafe\u0301"_s << u"caf\u00e9"_s << true;
        // Folding this letter gives an i followed by a combining dot, so the dot has to be dropped
        // with the other marks before "izmir" is equal.
        QTest::newRow("dotted capital I") << u"\u0130zmir"_s << u"izmir"_s << true;
        // Besides holding the whole back, an answer may be a part of it if it has at least 4
        // characters: "photo" has 5 and counts, "pho" has 3 and does not, and "moon" out of
        // "moons" just reaches the limit.
        QTest::newRow("a part of at least 4 characters") << u"photosynthesis"_s << u"photo"_s << true;
        QTest::newRow("a part of 3 characters") << u"photosynthesis"_s << u"pho"_s << false;
        QTest::newRow("exactly 4 of a back of 4") << u"moon"_s << u"moo"_s << false;
        QTest::newRow("4 of 5") << u"moons"_s << u"moon"_s << true;
        QTest::newRow("a short back is matched whole only") << u"cat"_s << u"ca"_s << false;
        // The back is looked for anywhere in the answer, and the limit of 4 characters does not
        // apply in this direction.
        QTest::newRow("plain substring, not words") << u"art"_s << u"start"_s << true;
        QTest::newRow("inner spaces are not collapsed") << u"New York"_s << u"new  york"_s << false;
        QTest::newRow("outer white space trimmed") << u"Paris"_s << u" \tparis \n"_s << true;
        // A line break is dropped, not turned into a space, so the back becomes "newyork". A tab,
        // tested further down, does count as a space.
        QTest::newRow("a line break joins its pieces") << u"New\nYork"_s << u"newyork"_s << true;
        // Dropping the hyphens gives "rocknroll", while the answer keeps its spaces; neither
        // contains the other.
        QTest::newRow("punctuation joins its pieces") << u"rock-n-roll"_s << u"rock n roll"_s << false;
        QTest::newRow("digits are kept") << u"1969"_s << u"It was 1969."_s << true;
        QTest::newRow("an empty answer") << u"Paris"_s << QString() << false;
        QTest::newRow("an answer of punctuation only") << u"Paris"_s << u"?!"_s << false;
        // Lower-casing alone would keep the sharp s; full case folding turns it into two letters.
        QTest::newRow("sharp s folds to ss") << u"Stra\u00dfe"_s << u"STRASSE"_s << true;
        QTest::newRow("capital sharp s folds to ss") << u"\u1E9E"_s << u"ss"_s << true;
        QTest::newRow("a ligature folds to its letters") << u"\uFB01ne"_s << u"FINE"_s << true;
        // The subscript is a combining mark when decomposed. If marks were dropped before case
        // folding, the answer would shrink to a lone alpha; folded first, it becomes alpha and
        // iota like the back.
        QTest::newRow("an iota subscript folds to iota") << u"\u0391\u0399"_s << u"\u1FB3"_s << true;
        QTest::newRow("a no-break space is a space") << u"New\u00a0York"_s << u"new york"_s << true;
        QTest::newRow("an ideographic space is a space") << u"New York"_s << u"new\u3000york"_s << true;
        QTest::newRow("a tab is a space") << u"New\tYork"_s << u"new york"_s << true;
        // Dropping symbols would leave such a back empty, and an empty text is found in every
        // answer. These rows therefore expect the symbols to be compared as they are, trimmed and
        // whole: " % " equals "%", but "%%" does not.
        QTest::newRow("a back of symbols only, said exactly") << u"\u2192"_s << u"\u2192"_s << true;
        QTest::newRow("a back of symbols only, spaced") << u"%"_s << u" % "_s << true;
        QTest::newRow("a back of symbols only, said otherwise") << u"%"_s << u"%%"_s << false;
        QTest::newRow("a back of symbols only, in words") << u"%"_s << u"percent"_s << false;
        QTest::newRow("a back of symbols only, nothing said") << u"%"_s << QString() << false;
        // Characters, not UTF-16 units: two letters outside the BMP are 4 units.
        QTest::newRow("2 characters of 4 units")
            << u"\U0001D400\U0001D401\U0001D402\U0001D403"_s << u"\U0001D400\U0001D401"_s << false;
        QTest::newRow("4 characters beyond the BMP")
            << u"\U0001D400\U0001D401\U0001D402\U0001D403\U0001D404"_s
            << u"\U0001D401\U0001D402\U0001D403\U0001D404"_s << true;
    }

    void matches()
    {
        QFETCH(QString, back);
        QFETCH(QString, answer);
        QFETCH(bool, expected);
        // The answer is the first argument although its column comes second. Swapped, the row with
        // "art" and "start" would fail, as "art" is then an answer of only 3 characters.
        QCOMPARE(QuizMeIntent::matches(answer, back), expected);
    }

    void asksThenGradesTheAnswer_data()
    {
        QTest::addColumn<qint64>("boxBefore"); // 0: never graded
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("boxAfter");
        QTest::addColumn<QString>("dialog");

        QTest::newRow("right, never graded") << qint64(0) << u"mars"_s << qint64(2) << u"Correct! Mars."_s;
        QTest::newRow("right in box 5 stays")
            << qint64(5) << u"It's Mars"_s << qint64(5) << u"Correct! Mars."_s;
        // A wrong answer sends the card all the way back to box 1, not one box down to 4.
        QTest::newRow("wrong in box 5 falls to 1")
            << qint64(5) << u"Venus"_s << qint64(1) << u"Not quite \u2014 it's Mars."_s;
    }

    void asksThenGradesTheAnswer()
    {
        QFETCH(qint64, boxBefore);
        QFETCH(QString, answer);
        QFETCH(qint64, boxAfter);
        QFETCH(QString, dialog);

        Fixture f;
        // 0 is not written as a box; leaving the entry out is what makes the card never graded.
        if (boxBefore)
            f.setBox(redPlanet, boxBefore);

        const Result<IntentResult> question = f.quizMe(u"solo"_s);
        QCOMPARE(textOf(question), u"Red planet?"_s);
        QCOMPARE(question->kind, IntentResult::Kind::AnswerRequest);
        // The back is stored with the question, so the answer can be judged later without finding
        // the card again.
        QCOMPARE(f.preferences.map(QuizMeIntent::pendingKey),
                 QCborMap({{u"deckID"_s, u"solo"_s}, {u"front"_s, u"Red planet"_s}, {u"back"_s, u"Mars"_s}}));
        QCOMPARE(f.box(redPlanet), boxBefore ? boxBefore : 1); // asking moves nothing

        // The deck given with the answer is not looked at: the pending question is graded.
        const Result<IntentResult> verdict = f.quizMe(u"some other deck"_s, answer);
        QCOMPARE(textOf(verdict), dialog);
        QCOMPARE(verdict->kind, IntentResult::Kind::Dialog);
        QCOMPARE(f.box(redPlanet), boxAfter);
        QVERIFY(f.preferences.value(QuizMeIntent::pendingKey).isUndefined());
        // A voice answer is a box move only.
        QVERIFY(f.preferences.value(StudyProgress::learnedAtKey).isUndefined());
        QVERIFY(f.preferences.value(StudyProgress::lastDeckKey).isUndefined());

        // One answer per question: the next answer gets a new question instead.
        QCOMPARE(f.quizMe(u"solo"_s, answer)->kind, IntentResult::Kind::AnswerRequest);
        QCOMPARE(f.box(redPlanet), boxAfter);
    }

    void asksARandomCardAmongTheWeakest()
    {
        QSet<QString> asked;
        for (quint32 seed = 1; seed <= 30; ++seed) {
            // Each seed gets a new fixture, so no earlier question or grade has an influence, and
            // fixed seeds make the outcome repeat. Red planet sits in box 3 while the other two
            // count as box 1: both of these must turn up, and Red planet must not.
            Fixture f(seed);
            f.setBox(mars, 3);
            asked.insert(textOf(f.quizMe(u"planets"_s)));
        }
        QCOMPARE(asked, (QSet<QString>{u"Largest planet?"_s, u"Ringed?"_s}));
    }

    // A front with a picture or a video cannot be asked by ear, however weak the card, unless the
    // deck has nothing else.
    void asksNoCardWhoseFrontShowsMedia_data()
    {
        const Card picture{u"Which planet is shown?"_s, u"Mars"_s, u"https://example.org/mars.png"_s};
        const Card video{u"Which planet spins here?"_s, u"Venus"_s, std::nullopt,
                         u"https://example.org/v.webm"_s};
        const Card text{u"Ringed"_s, u"Saturn"_s};
        Card pictureOnTheBack = text;
        pictureOnTheBack.front = u"Largest planet"_s;
        pictureOnTheBack.backImage = u"https://example.org/jupiter.png"_s;
        QTest::addColumn<QList<Card>>("cards");
        QTest::addColumn<QSet<QString>>("asked");
        QTest::newRow("a text card among media") << QList{picture, video, text} << QSet{u"Ringed?"_s};
        QTest::newRow("a picture on the back only is asked")
            << QList{picture, pictureOnTheBack} << QSet{u"Largest planet?"_s};
        QTest::newRow("nothing else")
            << QList{picture, video} << QSet{u"Which planet is shown?"_s, u"Which planet spins here?"_s};
    }
    void asksNoCardWhoseFrontShowsMedia()
    {
        QFETCH(QList<Card>, cards);
        QFETCH(QSet<QString>, asked);
        QSet<QString> seen;
        for (quint32 seed = 1; seed <= 20; ++seed) {
            Fixture f(seed);
            // Replaces the document written by the fixture, so this row's deck is the only one.
            QVERIFY(f.preferences.setData(
                DeckStore::cacheKey, DeckDocument::write(DeckFile{{Deck{u"shown"_s, u"Shown"_s, cards}}})));
            // The text cards are the better known: only leaving the others out asks them.
            f.setBox(u"shown|Ringed"_s, 4);
            f.setBox(u"shown|Largest planet"_s, 4);
            seen.insert(textOf(f.quizMe(u"shown"_s)));
        }
        // In the last row both cards are equally weak, so over the 20 seeds both have to turn up.
        QCOMPARE(seen, asked);
    }

    void aNewQuestionReplacesThePendingOne()
    {
        Fixture f;
        QSet<QString> fronts;
        QString last;
        for (int i = 0; i < 10; ++i) {
            last = textOf(f.quizMe(u"planets"_s));
            fronts.insert(last);
        }
        // Ten draws from three cards have to show at least two fronts; otherwise no question was
        // replaced by a different one.
        QVERIFY(fronts.size() > 1);
        const QString back = f.preferences.map(QuizMeIntent::pendingKey)->value(u"back"_s).toString();
        QCOMPARE(textOf(f.quizMe(u"planets"_s, back)), u"Correct! "_s + back + u'.');
        // Only the newest question was graded.
        const LeitnerSync::Boxes boxes = StudyProgress::readBoxes(f.preferences);
        QCOMPARE(boxes.size(), 1);
        // Cutting the question mark gives the front back, so "Ringed?" leads to the key
        // "planets|Ringed", which went from box 1 to 2.
        QCOMPARE(boxes.value(u"planets|"_s + last.chopped(1)), 2);
    }

    // Punctuation a card already ends with is not doubled.
    void punctuatesTheQuestionAndTheVerdictOnce_data()
    {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("a question mark") << u"Who wrote Hamlet?"_s << u"Shakespeare."_s << u"shakespeare"_s
                                         << u"Who wrote Hamlet?"_s << u"Correct! Shakespeare."_s;
        // Trailing spaces have to go before the last character is examined; otherwise a space
        // would hide the question mark and a second one would follow.
        QTest::newRow("trailing spaces") << u"Who wrote Hamlet?  "_s << u"Shakespeare. "_s << u"Marlowe"_s
                                         << u"Who wrote Hamlet?"_s << u"Not quite \u2014 it's Shakespeare."_s;
        QTest::newRow("spaces before nothing") << u"Capital of France "_s << u"Paris\u00a0"_s << u"Paris"_s
                                               << u"Capital of France?"_s << u"Correct! Paris."_s;
        QTest::newRow("other sentence ends") << u"Name the capital."_s << u"Paris!"_s << u"Rome"_s
                                             << u"Name the capital."_s << u"Not quite \u2014 it's Paris!"_s;
    }

    void punctuatesTheQuestionAndTheVerdictOnce()
    {
        QFETCH(QString, front);
        QFETCH(QString, back);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(QString, verdict);
        Fixture f;
        QVERIFY(f.preferences.setData(
            DeckStore::cacheKey, DeckDocument::write(DeckFile{{Deck{u"q"_s, u"Q"_s, {{front, back}}}}})));
        QCOMPARE(textOf(f.quizMe(u"q"_s)), question);
        QCOMPARE(textOf(f.quizMe(u"q"_s, answer)), verdict);
    }

    void anAnswerWithoutAUsablePendingQuestionIsDropped_data()
    {
        QTest::addColumn<QCborValue>("pending"); // Undefined: none stored
        QTest::newRow("none") << QCborValue();
        QTest::newRow("not a map") << QCborValue(u"planets|Red planet"_s);
        // A question is usable only if its back is there and is text: this map lacks it, the next
        // one holds the number 4.
        QTest::newRow("no back") << QCborValue(
            QCborMap{{u"deckID"_s, u"planets"_s}, {u"front"_s, u"Red planet"_s}});
        QTest::newRow("a value that is not text") << QCborValue(
            QCborMap{{u"deckID"_s, u"planets"_s}, {u"front"_s, u"Red planet"_s}, {u"back"_s, 4}});
    }

    void anAnswerWithoutAUsablePendingQuestionIsDropped()
    {
        QFETCH(QCborValue, pending);
        Fixture f;
        if (!pending.isUndefined())
            QVERIFY(f.preferences.set(QuizMeIntent::pendingKey, pending));
        const Result<IntentResult> result = f.quizMe(u"planets"_s, u"Mars"_s);
        QCOMPARE(result->kind, IntentResult::Kind::AnswerRequest);
        // "Mars" would be right for Red planet, so a grade made from a half-usable question would
        // show up here as a stored box.
        QVERIFY(f.preferences.value(StudyProgress::boxesKey).isUndefined());
        QCOMPARE(f.preferences.map(QuizMeIntent::pendingKey)->size(), 3);
    }

    void aDeckNotFoundAsksNothingAndStartsNothing_data()
    {
        QTest::addColumn<QString>("deckId");
        QTest::newRow("not in the document") << u"moons"_s;
        // A deck that exists but has no cards gives the same error as an unknown one, since there
        // is nothing to ask.
        QTest::newRow("no cards") << u"empty"_s;
        QTest::newRow("ids are exact") << u"Planets"_s;
    }

    void aDeckNotFoundAsksNothingAndStartsNothing()
    {
        QFETCH(QString, deckId);
        Fixture f;
        QCOMPARE(textOf(f.quizMe(deckId)), u"error: "_s + QuizError::deckNotFound().description());
        QVERIFY(f.preferences.value(QuizMeIntent::pendingKey).isUndefined());
        const Result<IntentResult> nonstop =
            awaited(ContinuousQuizIntent{DeckEntity{deckId, u"Moons"_s}}.perform(f.services));
        QCOMPARE(textOf(nonstop), u"error: "_s + QuizError::deckNotFound().description());
        QVERIFY(f.started.isEmpty());
    }

    void nonstopStartsTheDeckAndStopStopsIt()
    {
        Fixture f;
        const Result<IntentResult> started =
            awaited(ContinuousQuizIntent{DeckEntity{u"planets"_s, u"Planets"_s}}.perform(f.services));
        QCOMPARE(textOf(started),
                 u"Starting Planets. I'll read a card, give you a moment, then say the answer. "
                 u"Use next to skip, pause to stop."_s);
        // Compares whole decks: the callback gets the cards from the cached document, while the
        // entity carried only an id and a name.
        QCOMPARE(f.started, QList<Deck>{planets});
        // The quiz says the dialog before its first card.
        QCOMPARE(f.introductions, QStringList{textOf(started)});

        // Stopping says the same whether or not a quiz runs.
        for (int stops = 1; stops <= 2; ++stops) {
            // Each stop reaches the callback exactly once, also when no quiz was started.
            QCOMPARE(textOf(awaited(StopQuizIntent{}.perform(f.services))), u"Quiz stopped."_s);
            QCOMPARE(f.stops, stops);
        }
    }

    // The app grades one deck in another process while answers come in by voice for another: each
    // side's read-modify-write of "leitner" keeps the other's entries.
    void voiceAnswersAndGradesElsewhereKeepEachOther()
    {
        Fixture f;
        // Many grades keep the child writing while voice answers come in. The loop below goes on
        // until the child has ended, and makes at least 20 exchanges even if that happens early.
        const int graded = 300;
        QProcess grader;
        grader.setProcessChannelMode(QProcess::ForwardedChannels);
        // Starts this same executable; the argument "grade" makes main run the grader on the
        // fixture's folder, so both processes write to the same stored preferences.
        grader.start(QCoreApplication::applicationFilePath(),
                     {u"grade"_s, f.folder.path(), QString::number(graded)});
        // Waits until the child's first grade can be read here, so that the exchanges begin after
        // it has started writing.
        QTRY_VERIFY(f.box(u"history|H1"_s) == 2);

        QHash<QString, int> rightAnswers;
        int exchanges = 0;
        while (grader.state() != QProcess::NotRunning || exchanges < 20) {
            const Result<IntentResult> question = f.quizMe(u"planets"_s);
            QVERIFY2(question, qPrintable(textOf(question)));
            const QString front = question->text.chopped(1);
            const auto card = std::find_if(planets.cards.cbegin(), planets.cards.cend(),
                                           [&](const Card &c) { return c.front == front; });
            QVERIFY(card != planets.cards.cend());
            QCOMPARE(textOf(f.quizMe(u"planets"_s, card->back.toString())),
                     u"Correct! "_s + card->back.toString() + u'.');
            ++rightAnswers[StudyProgress::key(planets, *card)];
            ++exchanges;
            // QProcess notices the child's exit through events; if none were handled, its state
            // could stay at running and the loop would not end.
            QCoreApplication::processEvents();
        }
        // A crash shows in the exit status, a failed grade in the exit code.
        QCOMPARE(grader.exitStatus(), QProcess::NormalExit);
        QCOMPARE(grader.exitCode(), 0);

        const LeitnerSync::Boxes boxes = StudyProgress::readBoxes(f.preferences);
        for (const Card &card : history(graded).cards)
            QCOMPARE(boxes.value(StudyProgress::key(history(graded), card)), 2);
        // Each right answer moves a card one box up from 1, capped at the top: 2 right answers
        // give box 3, and 6 give 5 rather than 7. With the weakest card asked first, 12 exchanges
        // bring all three cards to 5, so 20 also pass the cap.
        for (auto it = rightAnswers.cbegin(); it != rightAnswers.cend(); ++it)
            QCOMPARE(boxes.value(it.key()), std::min<qint64>(1 + it.value(), StudyProgress::highestBox));
    }
};

int main(int argc, char **argv)
{
    // The child mode has to be recognised before the tests start, which is why this program has
    // its own main instead of a Qt Test macro. Other arguments go on to Qt Test.
    if (argc == 4 && qstrcmp(argv[1], "grade") == 0) {
        QCoreApplication app(argc, argv);
        return runGrader(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    }
    QCoreApplication app(argc, argv);
    TestVoiceIntents test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_voiceintents.moc"
