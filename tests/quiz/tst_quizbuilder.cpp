/*
 * Table-driven Qt Test cases for QuizBuilder, which turns the cards of a deck into multiple-choice
 * questions. A card either brings its own options as lettered lines on its front, or borrows wrong
 * options from the backs of other cards; a borrowed question has no letters. The cases climb from
 * the pattern for a single option line, through the two ways to build a question, to whole decks,
 * and then cover canQuiz, labels and hashing. Each _data function fills the rows that Qt Test
 * hands, one at a time, to its namesake. The tests pass in the random generator, so a fixed seed
 * repeats the same draws.
 */
#include "QuizBuilder.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Sets the two faces and leaves the other fields at their defaults, so the card counts as plain
// text. Rows that need a picture or a video write out the Card themselves.
Card text(const QString &front, const QString &back)
{
    return Card{front, back};
}

// One prompt line and four option lines, split by line feeds. Options A to D sit at indices 0 to
// 3, so a back of "B. Jupiter" makes index 1 correct.
const QString planetsFront = u"Largest planet?\nA. Mars\nB. Jupiter\nC. Venus\nD. Earth"_s;

// "prompt | options | correct options", each option with its label: in the order shown for a
// lettered question, sorted for a borrowed one (its order is random).
QString summary(const QuizQuestion &question)
{
    QStringList options;
    QStringList correct;
    for (int i = 0; i < question.options.size(); ++i) {
        options.append(QuizBuilder::label(question, i));
        // Walking the indices, not the set, gives the correct labels a fixed order, as a QSet
        // iterates in no defined one.
        if (question.correct.contains(i))
            correct.append(options.last());
    }
    // Sorting must wait until the correct labels are collected, since it breaks the tie between a
    // label's position and the indices in question.correct.
    if (question.letters.isEmpty())
        options.sort();
    return question.prompt + u" | "_s + options.join(u", "_s) + u" | "_s + correct.join(u", "_s);
}

} // namespace

// Qt Test finds the tests as private slots through the meta-object. They share no member data, so
// none depends on another having run.
class TestQuizBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void optionLine_data();
    void optionLine();
    void lettered_data();
    void lettered();
    void borrowed_data();
    void borrowed();
    void questions_data();
    void questions();
    void borrowedOptionsAreUniform_data();
    void borrowedOptionsAreUniform();
    void seedReplaysQuestions();
    void canQuiz_data();
    void canQuiz();
    void labels();
    void equalQuestionsHashAlike();
};

// The accepted shape is a capital from A to H at the very start, a full stop, optional white
// space, and then text that runs to the end of the string without a line end.
void TestQuizBuilder::optionLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("letter"); // empty: not an option line
    QTest::addColumn<QString>("text");

    QTest::newRow("letter, full stop, space, text") << u"B. Jupiter"_s << u"B"_s << u"Jupiter"_s;
    QTest::newRow("no space") << u"A.x"_s << u"A"_s << u"x"_s;
    QTest::newRow("many spaces") << u"A.     x"_s << u"A"_s << u"x"_s;
    // A no-break space and an ideographic space are skipped like the tab, so a pattern that knows
    // ASCII white space alone would fail here.
    QTest::newRow("tab and space separators") << u"H.\t\u00a0\u3000x"_s << u"H"_s << u"x"_s;
    // Line ends are allowed between the full stop and the text; the last three rows refuse them
    // after or inside the text.
    QTest::newRow("line ends in the white space after the full stop")
        << u"C.\u2028\r\nx"_s << u"C"_s << u"x"_s;
    QTest::newRow("inner and trailing spaces stay in the text") << u"D. a  b "_s << u"D"_s << u"a  b "_s;
    QTest::newRow("no text") << u"A."_s << QString() << QString();
    // Even if the space were taken as the text, the line end behind it would still prevent a
    // match. Without that line end, spaces alone do count, as a row in questions_data shows.
    QTest::newRow("only white space and a line end") << u"A. \r\n"_s << QString() << QString();
    QTest::newRow("lower case") << u"a. x"_s << QString() << QString();
    QTest::newRow("letter after H") << u"I. x"_s << QString() << QString();
    QTest::newRow("parenthesis") << u"A) x"_s << QString() << QString();
    QTest::newRow("indented") << u" A. x"_s << QString() << QString();
    // A pattern that ends in a plain $ would accept this line, because $ also matches just before
    // a final line feed. The miss needs an anchor at the true end of the string.
    QTest::newRow("line feed at the end") << u"A. x\n"_s << QString() << QString();
    QTest::newRow("next line at the end") << u"A. x\u0085"_s << QString() << QString();
    QTest::newRow("paragraph separator in the text") << u"A. x\u2029y"_s << QString() << QString();
}

void TestQuizBuilder::optionLine()
{
    QFETCH(QString, line);
    QFETCH(QString, letter);
    QFETCH(QString, text);

    const QRegularExpressionMatch match = QuizBuilder::optionLine().match(line);
    // After a failed match captured() returns a null string, which compares equal to an empty one,
    // so the two comparisons below also suit the rows that expect no match.
    QCOMPARE(match.hasMatch(), !letter.isEmpty());
    QCOMPARE(match.captured(1), letter);
    QCOMPARE(match.captured(2), text);
}

// Option lines are looked for on both faces. On the front they supply the options and letters, and
// what stands before the first of them is the prompt; on the back it is the letter that counts.
// The correct column holds positions in the option list.
void TestQuizBuilder::lettered_data()
{
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QStringList>("options"); // empty: no question
    QTest::addColumn<QStringList>("letters");
    QTest::addColumn<QList<int>>("correct");

    const QStringList planets{u"Mars"_s, u"Jupiter"_s, u"Venus"_s, u"Earth"_s};
    const QStringList aToD{u"A"_s, u"B"_s, u"C"_s, u"D"_s};
    const QStringList xy{u"x"_s, u"y"_s};
    const QStringList ab{u"A"_s, u"B"_s};

    QTest::newRow("one correct option")
        << planetsFront << u"B. Jupiter"_s << u"Largest planet?"_s << planets << aToD << QList<int>{1};
    // The back names A, C and E. No option carries E, so it drops out and positions 0 and 2
    // remain.
    QTest::newRow("two correct, a letter no option carries ignored")
        << planetsFront << u"A. Mars\nC. Venus\nE. Pluto"_s << u"Largest planet?"_s << planets << aToD
        << QList<int>{0, 2};
    // The letter alone links the two faces: "the big one" is not "Jupiter" and still selects index
    // 1. The indented line counts because lines are trimmed here, whereas optionLine by itself
    // refuses indentation.
    QTest::newRow("back: other text after the letter, explanations, indented line")
        << planetsFront << u"Because it is big:\n\t B. the big one"_s << u"Largest planet?"_s << planets
        << aToD << QList<int>{1};
    // "B" lacks the full stop and "B." lacks the text, so the back names no letter and no question
    // results.
    QTest::newRow("back without an option line")
        << planetsFront << u"B\nB."_s << QString() << QStringList() << QStringList() << QList<int>();
    // A line without a letter of its own is trimmed and joined to the option above with one space,
    // which turns "first part" and "continued here" into a single option.
    QTest::newRow("line after an option continues it, empty lines dropped")
        << u"Pick one\nA. first part\n   continued here\n\nB. other"_s << u"A. x"_s << u"Pick one"_s
        << QStringList{u"first part continued here"_s, u"other"_s} << ab << QList<int>{0};
    QTest::newRow("outer empty stem lines trimmed, inner kept")
        << u"\n  Stem line one\n\nStem line two\nA. x\nB. y"_s << u"B. y"_s
        << u"Stem line one\n\nStem line two"_s << xy << ab << QList<int>{1};
    QTest::newRow("tab and space separators trimmed from every line")
        << u"\u3000Q\u00a0\n\tA.\u00a0x\u2003\nB. y"_s << u"\u00a0B. y\t"_s << u"Q"_s << xy << ab
        << QList<int>{1};
    // Index 1 is the second option shown, the one lettered A. Letters are neither sorted nor
    // renumbered, so a letter must not be used to compute a position.
    QTest::newRow("letters as written, out of order")
        << u"Q\nC. x\nA. y"_s << u"A. y"_s << u"Q"_s << xy << QStringList{u"C"_s, u"A"_s} << QList<int>{1};
    // The letter A stands at positions 0 and 1, so both become correct, even though the back
    // repeats the text of the first alone.
    QTest::newRow("a repeated letter makes both correct")
        << u"Q\nA. x\nA. y\nB. z"_s << u"A. x"_s << u"Q"_s << QStringList{u"x"_s, u"y"_s, u"z"_s}
        << QStringList{u"A"_s, u"A"_s, u"B"_s} << QList<int>{0, 1};
    // A lettered question may do without a prompt; a borrowed one needs a front that is not empty.
    QTest::newRow("options first: empty prompt") << u"A. yes\nB. no"_s << u"A. yes"_s << QString()
                                                 << QStringList{u"yes"_s, u"no"_s} << ab << QList<int>{0};
    // Both options are found, the indented one too, but neither carries C. With an empty correct
    // set nobody could answer the question, so none is built.
    QTest::newRow("no correct option")
        << u"Q\n  A. x\nB. y"_s << u"C. z"_s << QString() << QStringList() << QStringList() << QList<int>();
    QTest::newRow("one option") << u"Q\nA. x"_s << u"A. x"_s << QString() << QStringList() << QStringList()
                                << QList<int>();
    // A line feed that follows a carriage return is no split point. "more\r\nB. not an option"
    // therefore stays one line and continues option A, B never becomes an option, and C lands at
    // index 1.
    QTest::newRow("a carriage return and line feed do not end a line")
        << u"Q\nA. x\nmore\r\nB. not an option\nC. z"_s << u"C. z"_s << u"Q"_s
        << QStringList{u"x more\r\nB. not an option"_s, u"z"_s} << QStringList{u"A"_s, u"C"_s}
        << QList<int>{1};
    QTest::newRow("other line ends do not split") << u"Q\u2028A. x\u2028B. y"_s << u"A. x"_s << QString()
                                                  << QStringList() << QStringList() << QList<int>();
}

void TestQuizBuilder::lettered()
{
    QFETCH(QString, front);
    QFETCH(QString, back);
    QFETCH(QString, prompt);
    QFETCH(QStringList, options);
    QFETCH(QStringList, letters);
    QFETCH(QList<int>, correct);

    const Card card = text(front, back);
    const std::optional<QuizQuestion> question = QuizBuilder::lettered(card);
    // QCOMPARE leaves the function on a mismatch, so the early return below is reached only by
    // rows that expect no question.
    QCOMPARE(question.has_value(), !options.isEmpty());
    if (!question)
        return;
    QCOMPARE(question->card, card);
    QCOMPARE(question->prompt, prompt);
    QCOMPARE(question->options, options);
    QCOMPARE(question->letters, letters);
    // The row's list is turned into a set, so the order in which it names the positions has no
    // meaning.
    QCOMPARE(question->correct, QSet<int>(correct.cbegin(), correct.cend()));
}

// Wrong options are drawn at random, so a row names the texts they may come from and the number of
// options instead of an exact list. At most three wrong options join the answer, and fewer than
// two make no question.
void TestQuizBuilder::borrowed_data()
{
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QStringList>("pool");
    QTest::addColumn<QString>("answer");    // empty: no question
    QTest::addColumn<QStringList>("wrong"); // every text a wrong option may be
    // Counts the answer too: two wrong texts give 3, five give 4, because no more than three are
    // taken.
    QTest::addColumn<int>("optionCount");

    // Holds Rome twice and one empty text. For the answer Paris that leaves Rome and Berlin, hence
    // three options.
    const QStringList capitals{u"Paris"_s, u"Rome"_s, u"Rome"_s, QString(), u"Berlin"_s};
    const QStringList romeBerlin{u"Rome"_s, u"Berlin"_s};

    QTest::newRow("duplicates and empty texts dropped")
        << u"Capital of France?"_s << u"Paris"_s << capitals << u"Paris"_s << romeBerlin << 3;
    // The back must be trimmed before it is compared with the pool; otherwise the pool's "Paris"
    // would appear as a wrong option beside the answer.
    QTest::newRow("the answer is the back trimmed, the prompt the front as stored")
        << u"  Capital of France?\n"_s << u"\u00a0Paris\r\n"_s << capitals << u"Paris"_s << romeBerlin << 3;
    QTest::newRow("a front of spaces is a prompt")
        << u"   "_s << u"Paris"_s << capitals << u"Paris"_s << romeBerlin << 3;
    // The pool spells the accented e as a letter plus a combining mark, the back as one character.
    // The first text therefore equals the answer and drops out, and the two spellings of the third
    // word merge into the one met first. Tea and that word remain, so there are 2 + 1 options.
    QTest::newRow("canonical equivalents: one text, the first form kept, equal to the answer")
        << u"Q"_s << u"Caf\u00e9"_s
        << QStringList{u"Cafe\u0301"_s, u"Tea"_s, u"Cre\u0300me"_s, u"Cr\u00e8me"_s} << u"Caf\u00e9"_s
        << QStringList{u"Tea"_s, u"Cre\u0300me"_s} << 3;
    QTest::newRow("three of many") << u"Q"_s << u"a"_s
                                   << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s} << u"a"_s
                                   << QStringList{u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s} << 4;
    // Without the answer and the repeat, Paris is the one wrong text left, which is one too few.
    QTest::newRow("one other text") << u"Capital of Italy?"_s << u"Rome"_s
                                    << QStringList{u"Rome"_s, u"Paris"_s, u"Paris"_s} << QString()
                                    << QStringList() << 0;
    QTest::newRow("empty back") << u"Q"_s << QString() << capitals << QString() << QStringList() << 0;
    QTest::newRow("back of white space and line ends")
        << u"Q"_s << u" \t\u2029\n"_s << capitals << QString() << QStringList() << 0;
    QTest::newRow("empty front") << QString() << u"Paris"_s << capitals << QString() << QStringList() << 0;
}

void TestQuizBuilder::borrowed()
{
    QFETCH(QString, front);
    QFETCH(QString, back);
    QFETCH(QStringList, pool);
    QFETCH(QString, answer);
    QFETCH(QStringList, wrong);
    QFETCH(int, optionCount);

    // The checks below hold for whatever is drawn; the fixed seed makes a failure repeatable.
    QRandomGenerator random(1);
    const Card card = text(front, back);
    const std::optional<QuizQuestion> question = QuizBuilder::borrowed(card, pool, random);
    QCOMPARE(question.has_value(), !answer.isEmpty());
    if (!question)
        return;
    QCOMPARE(question->card, card);
    QCOMPARE(question->prompt, front);
    QVERIFY(question->letters.isEmpty());
    QCOMPARE(question->options.size(), optionCount);
    QCOMPARE(question->correct.size(), 1);
    // The answer may stand at any place, so it is reached through the single index in correct,
    // whose presence the line above has checked.
    QCOMPARE(question->options.at(*question->correct.cbegin()), answer);
    for (int i = 0; i < question->options.size(); ++i) {
        if (!question->correct.contains(i))
            QVERIFY2(wrong.contains(question->options[i]), qPrintable(question->options[i]));
    }
    // The membership check would accept Rome at two places; comparing the number of distinct texts
    // rules that out.
    QCOMPARE(QSet<QString>(question->options.cbegin(), question->options.cend()).size(), optionCount);
}

// Questions are expected in the order of the cards, and a card that yields none is simply left
// out. A card without a question can still lend its back to the others.
void TestQuizBuilder::questions_data()
{
    QTest::addColumn<QList<Card>>("cards");
    QTest::addColumn<QStringList>("expected");

    // These two cards add x and y to the pool. Together with the first card's back, each borrowed
    // question has exactly two wrong candidates and takes both, so the sorted summary does not
    // depend on the draw.
    const Card q1 = text(u"Q1"_s, u"x"_s);
    const Card q2 = text(u"Q2"_s, u"y"_s);

    // The back goes into the pool whole, so Q1 and Q2 offer "B. Jupiter" with its letter as an
    // ordinary text.
    QTest::newRow("lettered card, its back a candidate for the others")
        << QList<Card>{text(planetsFront, u"B. Jupiter"_s), q1, q2}
        << QStringList{u"Largest planet? | A. Mars, B. Jupiter, C. Venus, D. Earth | B. Jupiter"_s,
                       u"Q1 | B. Jupiter, x, y | x"_s, u"Q2 | B. Jupiter, x, y | y"_s};
    // Two or more option lines on the front rule out borrowing even when the lettered build fails,
    // since the prompt would then list A to D above unrelated choices.
    QTest::newRow("option lines and a back naming none: skipped, not borrowed")
        << QList<Card>{text(planetsFront, u"B"_s), q1, q2}
        << QStringList{u"Q1 | B, x, y | x"_s, u"Q2 | B, x, y | y"_s};
    // The lettered build trims its lines and sees two options, but the back names C, so it fails.
    // The decision to borrow looks at the lines untrimmed and counts just "B. y"; one option line
    // is too few to rule borrowing out.
    QTest::newRow("an indented option line does not count: borrowed")
        << QList<Card>{text(u"Q\n  A. x\nB. y"_s, u"C. z"_s), q1, q2}
        << QStringList{u"Q\n  A. x\nB. y | C. z, x, y | C. z"_s, u"Q1 | C. z, x, y | x"_s,
                       u"Q2 | C. z, x, y | y"_s};
    QTest::newRow("one option line: borrowed")
        << QList<Card>{text(u"Q\nA. x"_s, u"A. x"_s), q1, q2}
        << QStringList{u"Q\nA. x | A. x, x, y | A. x"_s, u"Q1 | A. x, x, y | x"_s, u"Q2 | A. x, x, y | y"_s};
    // As written, spaces after the full stop are text enough for an option line; trimmed, they are not.
    QTest::newRow("spaces alone after a full stop count as written")
        << QList<Card>{text(u"Q\nA.  \nB. y"_s, u"B. y"_s), q1, q2}
        << QStringList{u"Q1 | B. y, x, y | x"_s, u"Q2 | B. y, x, y | y"_s};
    QTest::newRow("carriage-return-line-feed front: borrowed, line ends kept")
        << QList<Card>{text(u"Largest planet?\r\nA. Mars\r\nB. Jupiter"_s, u"B. Jupiter"_s), q1, q2}
        << QStringList{u"Largest planet?\r\nA. Mars\r\nB. Jupiter | B. Jupiter, x, y | B. Jupiter"_s,
                       u"Q1 | B. Jupiter, x, y | x"_s, u"Q2 | B. Jupiter, x, y | y"_s};
    // The three media backs and Paris fill the four options. In the last card QString() sets a
    // media field to an empty text, which counts as present, while {} leaves a field unset.
    QTest::newRow("cards with pictures skipped, their backs candidates")
        << QList<Card>{text(u"Q"_s, u"Paris"_s), Card{u"R"_s, u"Rome"_s, u"rome.png"_s},
                       Card{u"B"_s, u"Berlin"_s, {}, u"berlin.mp4"_s},
                       Card{u"O"_s, u"Oslo"_s, {}, {}, QString()}}
        << QStringList{u"Q | Berlin, Oslo, Paris, Rome | Paris"_s};
    // F4 has no answer and adds nothing to the pool. F2 and F3 share Rome, which is the answer for
    // both and so never a wrong option for either.
    QTest::newRow("backs trimmed into the pool")
        << QList<Card>{text(u"F1"_s, u"Paris"_s), text(u"F2"_s, u"Rome"_s), text(u"F3"_s, u"Rome"_s),
                       text(u"F4"_s, QString()), text(u"F5"_s, u" Berlin "_s)}
        << QStringList{u"F1 | Berlin, Paris, Rome | Paris"_s, u"F2 | Berlin, Paris, Rome | Rome"_s,
                       u"F3 | Berlin, Paris, Rome | Rome"_s, u"F5 | Berlin, Paris, Rome | Berlin"_s};
    QTest::newRow("one back everywhere: no candidates")
        << QList<Card>{text(u"Q1"_s, u"x"_s), text(u"Q2"_s, u" x"_s), text(u"Q3"_s, u"x\n"_s)}
        << QStringList();
}

void TestQuizBuilder::questions()
{
    QFETCH(QList<Card>, cards);
    QFETCH(QStringList, expected);

    QRandomGenerator random(1);
    const QList<QuizQuestion> questions = QuizBuilder::questions(Deck{u"d"_s, u"D"_s, cards}, random);
    QStringList summaries;
    for (const QuizQuestion &question : questions) {
        // The summary says nothing about the card, so this line checks that each question still
        // carries one from the deck.
        QVERIFY(cards.contains(question.card));
        summaries.append(summary(question));
    }
    QCOMPARE(summaries, expected);
}

// With two others both appear in each draw and just the places vary; with six, the choice of three
// varies as well.
void TestQuizBuilder::borrowedOptionsAreUniform_data()
{
    QTest::addColumn<QStringList>("others");

    QTest::newRow("two others: all of them") << QStringList{u"b"_s, u"c"_s};
    QTest::newRow("six others: three of them") << QStringList{u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s};
}

// Every option at every place about equally often: the answer at each of the n places 1/n of the
// time, each other text at each place (3/others)/n of the time. The bound is loose (±20 %, several
// standard deviations), so another seed would pass as well.
void TestQuizBuilder::borrowedOptionsAreUniform()
{
    QFETCH(QStringList, others);

    const Card card = text(u"Q"_s, u"a"_s);
    // The others go in twice, so a builder that kept duplicates could show b at two places in one
    // question.
    const QStringList pool = QStringList{u"a"_s} + others + others;
    const int wrong = std::min(int(others.size()), 3);
    const int places = wrong + 1;
    const int draws = 8000;

    QHash<QString, QList<int>> counts; // option -> times at each place
    // One generator serves all draws. Creating it inside the loop would repeat the same question
    // 8000 times.
    QRandomGenerator random(2024);
    for (int draw = 0; draw < draws; ++draw) {
        const std::optional<QuizQuestion> question = QuizBuilder::borrowed(card, pool, random);
        QVERIFY(question);
        QCOMPARE(question->options.size(), places);
        for (int place = 0; place < places; ++place) {
            QList<int> &count = counts[question->options[place]];
            // A text met for the first time has an empty list here; resize fills it with zeros,
            // and on later draws it changes nothing.
            count.resize(places);
            ++count[place];
        }
    }

    // A text that was never drawn has no entry and would slip past the loop below, so the number
    // of keys is checked first.
    QCOMPARE(counts.size(), others.size() + 1);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double share = it.key() == u"a"_s ? 1.0 : double(wrong) / double(others.size());
        // Two others: 8000 * 1 / 3, about 2667 for each text at each place. Six others: 8000 * 1 /
        // 4 = 2000 for the answer and 8000 * 0.5 / 4 = 1000 for each other text.
        const double expected = draws * share / places;
        for (int place = 0; place < places; ++place) {
            const int seen = it.value().at(place);
            QVERIFY2(std::abs(seen - expected) < 0.2 * expected,
                     qPrintable(u"%1 at %2: %3 times, expected %4"_s.arg(it.key()).arg(place).arg(seen).arg(
                         expected)));
        }
    }
}

void TestQuizBuilder::seedReplaysQuestions()
{
    Deck deck{u"d"_s, u"D"_s, {}};
    // Twenty different backs give each question 19 candidates, so two independent draws for the
    // whole deck practically never agree.
    for (int i = 0; i < 20; ++i)
        deck.cards.append(text(u"Q%1"_s.arg(i), u"A%1"_s.arg(i)));

    QRandomGenerator first(9);
    QRandomGenerator second(9);
    // This moves the first generator on while the second stays at its start, which the last two
    // checks rely on.
    const QList<QuizQuestion> built = QuizBuilder::questions(deck, first);
    QCOMPARE(built.size(), 20);
    QVERIFY(built == QuizBuilder::questions(deck, second));
    // Each call draws anew: other wrong options, another order.
    QVERIFY(built != QuizBuilder::questions(deck, first));
}

void TestQuizBuilder::canQuiz_data()
{
    QTest::addColumn<QList<Card>>("cards");
    QTest::addColumn<bool>("expected");

    const Card plain = text(u"Q"_s, u"A"_s);
    const Card pictured{u"Q"_s, u"A"_s, u"a.png"_s};

    QTest::newRow("two text cards") << QList<Card>{plain, plain} << false;
    QTest::newRow("three cards with an image") << QList<Card>{pictured, pictured, pictured} << false;
    // One card without media among three is enough. The backs play no part: all three are "A"
    // here, and a deck like that gives canQuiz true although questions() would find no wrong
    // options.
    QTest::newRow("three cards, one of them text")
        << QList<Card>{pictured, Card{u"Q"_s, u"A"_s, {}, u"a.mp4"_s}, plain} << true;
    QTest::newRow("empty addresses count as present")
        << QList<Card>{Card{u"Q"_s, u"A"_s, QString()}, Card{u"Q"_s, u"A"_s, {}, QString()},
                       Card{u"Q"_s, u"A"_s, {}, {}, QString()}}
        << false;
}

void TestQuizBuilder::canQuiz()
{
    QFETCH(QList<Card>, cards);
    QFETCH(bool, expected);

    QCOMPARE(QuizBuilder::canQuiz(Deck{u"d"_s, u"D"_s, cards}), expected);
}

void TestQuizBuilder::labels()
{
    const QuizQuestion lettered = *QuizBuilder::lettered(text(planetsFront, u"B. Jupiter"_s));
    QCOMPARE(QuizBuilder::label(lettered, 1), u"B. Jupiter"_s);
    QRandomGenerator random(1);
    // The pool lacks the answer, so the options are Paris, Rome and Berlin in random order and
    // index 2 is the last.
    const QuizQuestion borrowed =
        *QuizBuilder::borrowed(text(u"Q"_s, u"Paris"_s), {u"Rome"_s, u"Berlin"_s}, random);
    QCOMPARE(QuizBuilder::label(borrowed, 2), borrowed.options[2]);
    // A view with nothing chosen asks for -1.
    for (int outside : {-1, 3})
        QCOMPARE(QuizBuilder::label(borrowed, outside), QString());
    // Four options end at index 3, so 4 is the first index past them.
    QCOMPARE(QuizBuilder::label(lettered, 4), QString());
    // Several options' labels come in the order shown, whatever the set's order.
    QCOMPARE(QuizBuilder::labels(lettered, {3, 0, 2}),
             (QStringList{u"A. Mars"_s, u"C. Venus"_s, u"D. Earth"_s}));
}

void TestQuizBuilder::equalQuestionsHashAlike()
{
    const QuizQuestion question{
        text(u"Q"_s, u"A. x"_s), u"Q"_s, {u"x"_s, u"y"_s, u"z"_s}, {2, 0}, {u"A"_s, u"B"_s, u"C"_s}};
    QuizQuestion same = question;
    same.correct = {};
    // The larger capacity and the swapped insertion order can make this set iterate differently
    // from {2, 0}. A hash that mixed the elements in iteration order could then differ between
    // equal questions.
    same.correct.reserve(100);
    same.correct.insert(0);
    same.correct.insert(2);
    QCOMPARE(same, question);
    // Equal values must hash alike, or a QSet or QHash keyed by questions would fail to find them.
    QCOMPARE(qHash(same), qHash(question));

    same.letters.clear();
    QVERIFY(same != question);
}

// Runs with a QCoreApplication, without a GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestQuizBuilder)
#include "tst_quizbuilder.moc"
