// Writes the benchmark documents (1,000, 20,000, 100,000 and 300,000 cards in decks of 100, with
// realistic texts and with short ones) and, beside each of the first three with realistic texts, a
// preferences folder whose "leitner" map holds a box for every card.
// Deterministic: the same seed gives the same bytes on every run.

#include "BenchData.h"
#include "DeckDocument.h"
#include "Preferences.h"
#include "StudyProgress.h"

#include <QDir>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Writer::words draws from this list by index, so adding, removing or reordering entries changes
// the text of the generated documents. The one-letter word matters too: it lets a text that is
// just short of its minimum still find something that fits.
const QStringList words = {
    u"the"_s,         u"of"_s,         u"a"_s,         u"cell"_s,       u"membrane"_s, u"protein"_s,
    u"energy"_s,      u"which"_s,      u"process"_s,   u"during"_s,     u"between"_s,  u"system"_s,
    u"function"_s,    u"primary"_s,    u"structure"_s, u"network"_s,    u"pressure"_s, u"volume"_s,
    u"temperature"_s, u"reaction"_s,   u"enzyme"_s,    u"pathway"_s,    u"signal"_s,   u"receptor"_s,
    u"capital"_s,     u"country"_s,    u"river"_s,     u"mountain"_s,   u"century"_s,  u"empire"_s,
    u"treaty"_s,      u"revolution"_s, u"algorithm"_s, u"complexity"_s, u"memory"_s,   u"pointer"_s,
    u"thread"_s,      u"kernel"_s,     u"compiler"_s,  u"variable"_s,   u"is"_s,       u"are"_s,
    u"in"_s,          u"on"_s,         u"for"_s,       u"with"_s,       u"and"_s,      u"or"_s,
    u"not"_s,         u"most"_s,       u"first"_s,     u"largest"_s,    u"smallest"_s, u"common"_s,
    u"important"_s,   u"typical"_s,    u"main"_s,      u"result"_s,     u"cause"_s,    u"effect"_s,
    u"value"_s,       u"rate"_s,       u"law"_s,       u"theory"_s,     u"model"_s,    u"example"_s,
};
// Accents, Greek, CJK, a combining mark and an emoji outside the basic plane.
const QStringList foreignWords = {
    u"café"_s,  u"naïve"_s,  u"Schrödinger"_s, u"Übergang"_s, u"mañana"_s, u"façade"_s,
    u"αβγ"_s,   u"δέλτα"_s,  u"日本語"_s,      u"細胞膜"_s,   u"🧬"_s,   u"e\u0301tude"_s,
    u"Ωmega"_s, u"Москва"_s, u"Kraków"_s,      u"İstanbul"_s,
};
// An entry here counts toward the question's length, so question subtracts it from the limits it
// hands to words.
const QStringList questionStarts = {
    u"What is"_s, u"Which"_s, u"Why does"_s, u"How many"_s, u"Name"_s, u"Explain"_s, u"When did"_s,
};
// %1 takes the card's number in plainCard, which makes the address differ from card to card.
const QStringList imageAddresses = {
    u"https://i.imgur.com/%1.png"_s,
    u"https://upload.wikimedia.org/wikipedia/commons/%1/Diagram.svg"_s,
    u"https://example.org/images/cards/%1.jpg"_s,
};

// All random choices come from one generator in call order. One more draw, one fewer or two
// swapped shifts everything drawn after it, so even a small edit to a method here changes the rest
// of the document.
class Writer
{
public:
    explicit Writer(std::uint64_t seed) : m_random(seed) {}

    // Uniform enough in [low, high] for test data; modulo keeps the sequence fixed across libraries.
    int between(int low, int high) { return low + int(m_random() % std::uint64_t(high - low + 1)); }
    // Draws 1 to 100 inclusive, so chance(25) holds for 25 of the 100 values, chance(0) for none
    // and chance(100) for all.
    bool chance(int percent) { return between(1, 100) <= percent; }

    // The result has between minimum and maximum UTF-16 units. Keep minimum below maximum: at
    // minimum - 1 units a space and a one-letter word still fit, whereas with equal limits no word
    // would, and the loop could not end.
    QString words(int minimum, int maximum, bool foreign)
    {
        // Whole words only, so an emoji is never cut in half; callers leave room for the longest word.
        const int length = between(minimum, maximum);
        QString text;
        while (text.size() < length) {
            // The chance is drawn only for foreign text, so plain text spends one draw less per
            // word. The :: is needed because this method hides the list of the same name.
            const QStringList &pool = foreign && chance(25) ? foreignWords : ::words;
            const QString &word = pool.at(between(0, int(pool.size()) - 1));
            // The separating space is counted even before the first word, which keeps the test
            // simple and costs at most one unit of length.
            if (text.size() + 1 + word.size() > maximum) {
                // A word that doesn't fit ends a text that is long enough already; a shorter text
                // draws again until a smaller word comes up.
                if (text.size() >= minimum)
                    break;
                continue;
            }
            if (!text.isEmpty())
                text += u' ';
            text += word;
        }
        return text;
    }

    QString question(int minimum, int maximum, bool foreign)
    {
        // The start carries its own space. With "Why does " (9 units), question(40, 200) asks for
        // words(30, 190), and the question mark brings the total back to 40 to 200.
        const QString start = questionStarts.at(between(0, int(questionStarts.size()) - 1)) + u' ';
        return start + words(minimum - int(start.size()) - 1, maximum - int(start.size()) - 1, foreign) +
               u'?';
    }

    Card plainCard(int number, bool foreign)
    {
        Card card;
        card.front = question(40, 200, foreign);
        card.back = words(5, 300, foreign);
        // The number goes in as seven hexadecimal digits padded with zeros, so card 26 gives
        // 000001a.
        if (chance(10))
            card.image =
                imageAddresses.at(between(0, int(imageAddresses.size()) - 1)).arg(number, 7, 16, QChar(u'0'));
        if (chance(20))
            card.why = words(30, 200, foreign);
        return card;
    }

    // "A. …" option lines in the front, the right line repeated in the back, explanations per option.
    Card letteredCard(bool foreign)
    {
        const QString letters = u"ABCDE"_s;
        // At most five options, one for each letter above; a higher limit needs more letters.
        const int optionCount = between(3, 5);
        const int right = between(0, optionCount - 1);
        Card card;
        QString front = question(40, 160, foreign);
        QMap<QString, QString> whyNot;
        for (int option = 0; option < optionCount; ++option) {
            // With four options and right = 2, the back becomes the "C. …" line exactly as it
            // stands in the front, and whyNot gets the keys A, B and D.
            const QString line = letters.at(option) + u". "_s + words(5, 60, foreign);
            front += u'\n' + line;
            if (option == right)
                card.back = line;
            else
                whyNot.insert(letters.at(option), words(20, 120, foreign));
        }
        card.front = front;
        card.why = words(40, 200, foreign);
        card.whyNot = std::move(whyNot);
        if (chance(50))
            card.keyDoubt = words(20, 150, foreign);
        return card;
    }

    // A word list's entry: a few words asked, a word or two answered.
    Card shortCard(bool foreign) { return Card{words(12, 80, foreign), words(3, 40, foreign)}; }

    // Decks are filled whole, so the count should be a multiple of the deck size: with 100 cards a
    // deck, asking for 250 would give 300.
    DeckFile document(int cardCount, BenchData::Texts texts)
    {
        DeckFile file;
        for (int first = 0; first < cardCount; first += BenchData::cardsPerDeck) {
            Deck deck;
            // Numbered from 1: with decks of 100, the deck starting at card 200 is deck-00003.
            const int number = first / BenchData::cardsPerDeck + 1;
            deck.id = u"deck-%1"_s.arg(number, 5, 10, QChar(u'0'));
            deck.name = words(8, 40, chance(10));
            for (int index = first; index < first + BenchData::cardsPerDeck; ++index) {
                // Drawn once per card, so all the texts of a card share the setting.
                const bool foreign = chance(10);
                if (texts == BenchData::Texts::Short)
                    deck.cards.append(shortCard(foreign));
                else
                    deck.cards.append(chance(15) ? letteredCard(foreign) : plainCard(index, foreign));
            }
            file.decks.append(std::move(deck));
        }
        return file;
    }

    int box() { return between(int(StudyProgress::lowestBox), int(StudyProgress::highestBox)); }

private:
    std::mt19937_64 m_random;
};

// QSaveFile writes to a temporary file and puts it in place on commit. A failed open or write
// skips the commit, so an earlier document at this path stays as it was.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Gives each card a box from the same generator that wrote the document, then saves them as
// preferences.
bool writeBoxes(const QString &folder, int cards, const DeckFile &document, Writer &writer)
{
    LeitnerSync::Boxes boxes;
    for (const Deck &deck : document.decks) {
        for (const Card &card : deck.cards)
            boxes.insert(StudyProgress::key(deck, card), writer.box());
    }
    Preferences preferences(BenchData::preferencesPath(folder, cards));
    // Reading the boxes back and comparing catches a map that was written without an error but
    // doesn't load as the same boxes.
    if (StudyProgress::writeBoxes(preferences, boxes) && StudyProgress::readBoxes(preferences) == boxes)
        return true;
    std::fprintf(stderr, "cannot write the boxes in %s\n",
                 qPrintable(BenchData::preferencesPath(folder, cards)));
    return false;
}

} // namespace

// Stops with 1 at the first failure; documents finished before it stay on disk.
int main(int argc, char **argv)
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : BenchData::folder();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    for (const int cards : BenchData::memoryCardCounts) {
        for (const auto texts : {BenchData::Texts::Realistic, BenchData::Texts::Short}) {
            const bool realistic = texts == BenchData::Texts::Realistic;
            // Kind and count both go into the seed and each document gets a new Writer, so its
            // bytes don't depend on which others are generated or in what order.
            Writer writer((realistic ? 0x5eed'0000 : 0x5407'0000) + std::uint64_t(cards));
            const DeckFile document = writer.document(cards, texts);
            const QByteArray bytes = DeckDocument::write(document);
            const QString documentPath = BenchData::documentPath(folder, cards, texts);
            if (!writeFile(documentPath, bytes)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(documentPath));
                return 1;
            }
            const bool withBoxes =
                realistic && std::ranges::find(BenchData::cardCounts, cards) != BenchData::cardCounts.end();
            // The boxes are drawn after the document is complete, so writing them or not leaves
            // its bytes unchanged.
            if (withBoxes && !writeBoxes(folder, cards, document, writer))
                return 1;
            std::printf("%s: %d cards, %lld bytes%s\n", qPrintable(documentPath), cards,
                        qlonglong(bytes.size()), withBoxes ? ", a box for each" : "");
        }
    }
    return 0;
}
