/*
 * Turns command phrases into a recogniser's grammar. grammar() splits each phrase with
 * spokenWords(), gets phones from pronounce() for words the dictionary lacks, and maps each spoken
 * form back to the index of its phrase. pronounce() tries the dictionary, then letter names, then
 * a split into known pieces, and falls back on spellingRules(). The functions keep no state
 * between calls apart from constant tables; the dictionary is passed in by the caller.
 */
#include "Pronunciation.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace Pronunciation {

namespace {

bool isVowel(QChar c)
{
    return QStringView(u"aeiou").contains(c);
}

// False for y, which spellingRules() treats by its position, and for an apostrophe or a digit.
bool isConsonant(QChar c)
{
    return c >= u'a' && c <= u'z' && !isVowel(c) && c != u'y';
}

// English spelling to phones, for words the dictionary lacks (deck names): the common letter
// groups, a silent final e that lengthens the vowel before it, soft c and g, doubled consonants.
QString spellingRules(const QString &w)
{
    struct Group
    {
        QStringView letters;
        const char *phones;
        enum
        {
            Anywhere,
            Start,
            End
        } where = Anywhere;
    };
    // The first group that fits wins, so a longer group stands before a shorter one that begins
    // it, and a positioned one before its general form. "antique" ends in "que" and gives K; were
    // "qu" listed first, it would give K W.
    static const Group groups[] = {
        {u"tion", "SH AH N"},
        {u"sion", "ZH AH N"},
        {u"ture", "CH ER"},
        {u"ough", "OW"},
        {u"augh", "AO"},
        {u"eigh", "EY"},
        {u"igh", "AY"},
        {u"tch", "CH"},
        {u"dge", "JH"},
        {u"sch", "S K"},
        {u"que", "K", Group::End},
        {u"qu", "K W"},
        {u"ch", "CH"},
        {u"sh", "SH"},
        {u"th", "TH"},
        {u"ph", "F"},
        {u"wh", "W"},
        {u"ck", "K"},
        {u"ng", "NG"},
        {u"gh", "G", Group::Start},
        {u"gh", ""},
        {u"kn", "N", Group::Start},
        {u"wr", "R", Group::Start},
        {u"gn", "N", Group::Start},
        {u"ps", "S", Group::Start},
        {u"le", "AH L", Group::End},
        {u"ee", "IY"},
        {u"ea", "IY"},
        {u"oo", "UW"},
        {u"ou", "AW"},
        {u"ow", "OW"},
        {u"oi", "OY"},
        {u"oy", "OY"},
        {u"ai", "EY"},
        {u"ay", "EY"},
        {u"au", "AO"},
        {u"aw", "AO"},
        {u"ie", "IY"},
        {u"ei", "EY"},
        {u"ey", "IY"},
        {u"ue", "UW"},
        {u"ew", "UW"},
        {u"oa", "OW"},
        {u"ui", "UW"},
        {u"er", "ER"},
        {u"ir", "ER"},
        {u"ur", "ER"},
        {u"ar", "AA R"},
        {u"or", "AO R"},
    };
    // Phones for one letter that no group took. c and g are soft before e, i and y, and a, i, o
    // and u sound different at the end of a word. At the end `next` is a null character, so c and
    // g stay hard there.
    const auto single = [](QChar c, QChar next, bool last) -> const char * {
        const bool soft = next == u'e' || next == u'i' || next == u'y';
        switch (c.unicode()) {
        case 'a':
            return last ? "AH" : "AE";
        case 'e':
            return "EH";
        case 'i':
            return last ? "IY" : "IH";
        case 'o':
            return last ? "OW" : "AA";
        case 'u':
            return last ? "UW" : "AH";
        case 'b':
            return "B";
        case 'c':
            return soft ? "S" : "K";
        case 'd':
            return "D";
        case 'f':
            return "F";
        case 'g':
            return soft ? "JH" : "G";
        case 'h':
            return "HH";
        case 'j':
            return "JH";
        case 'k':
            return "K";
        case 'l':
            return "L";
        case 'm':
            return "M";
        case 'n':
            return "N";
        case 'p':
            return "P";
        case 'q':
            return "K";
        case 'r':
            return "R";
        case 's':
            return "S";
        case 't':
            return "T";
        case 'v':
            return "V";
        case 'w':
            return "W";
        case 'x':
            return "K S";
        case 'z':
            return "Z";
        default:
            return "";
        }
    };
    const auto longVowel = [](QChar c) -> const char * {
        switch (c.unicode()) {
        case 'a':
            return "EY";
        case 'e':
            return "IY";
        case 'i':
            return "AY";
        case 'o':
            return "OW";
        default:
            return "UW";
        }
    };

    QStringList phones;
    const qsizetype n = w.size();
    // Silent groups have empty phones; skipping them keeps double spaces out of the joined result.
    const auto add = [&phones](const char *p) {
        if (*p)
            phones.append(QString::fromLatin1(p));
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = w.at(i);
        const QChar next = i + 1 < n ? w.at(i + 1) : QChar();
        // Vowel, single consonant, final e: the vowel is long and the e silent. "face" has n = 4,
        // and at i = 1 the a gives EY and the c, soft before e, gives S: F EY S. An r is excluded
        // so that "core" reaches the "or" group and becomes K AO R.
        if (isVowel(c) && i + 3 == n && w.at(n - 1) == u'e' && isConsonant(next) && next != u'r' && n > 3) {
            add(longVowel(c));
            add(single(next, u'e', false));
            break;
        }
        // Other final e's after a consonant are silent too: "dance" gives D AE N S. "table" does
        // not get here, since its "le" group takes both letters. Two-letter words such as "he"
        // keep their e.
        if (i == n - 1 && c == u'e' && n > 2 && !isVowel(w.at(i - 1)))
            break;
        // The second of two equal consonants is silent: "kitten" gives K IH T EH N. Doubled vowels
        // go on to the groups, where "ee" and "oo" have sounds of their own.
        if (i > 0 && c == w.at(i - 1) && isConsonant(c)) {
            ++i;
            continue;
        }
        if (c == u'y') {
            add(i == 0 ? "Y" : i == n - 1 ? "IY" : "IH");
            ++i;
            continue;
        }
        const Group *match = nullptr;
        for (const Group &group : groups) {
            if (!QStringView(w).sliced(i).startsWith(group.letters))
                continue;
            if ((group.where == Group::Start && i != 0) ||
                (group.where == Group::End && i + group.letters.size() != n))
                continue;
            match = &group;
            break;
        }
        if (match) {
            add(match->phones);
            i += match->letters.size();
            continue;
        }
        add(single(c, next, i == n - 1));
        ++i;
    }
    return phones.join(u' ');
}

// Splits off thousands, then hundreds, then tens, calling itself for the rest: 1234 gives "one
// thousand two hundred thirty four". n must lie in 0 to 999999: a negative n would index before
// the table, and a million would come out as "one thousand thousand".
QStringList numberWords(qint64 n)
{
    static const char *const ones[] = {"zero",    "one",     "two",       "three",    "four",
                                       "five",    "six",     "seven",     "eight",    "nine",
                                       "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                       "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char *const tens[] = {"",      "",      "twenty",  "thirty", "forty",
                                       "fifty", "sixty", "seventy", "eighty", "ninety"};
    QStringList words;
    if (n >= 1000) {
        words = numberWords(n / 1000);
        words.append(u"thousand"_s);
        if (n % 1000)
            words.append(numberWords(n % 1000));
    } else if (n >= 100) {
        words = {QString::fromLatin1(ones[n / 100]), u"hundred"_s};
        if (n % 100)
            words.append(numberWords(n % 100));
    } else if (n >= 20) {
        words = {QString::fromLatin1(tens[n / 10])};
        if (n % 10)
            words.append(QString::fromLatin1(ones[n % 10]));
    } else {
        words = {QString::fromLatin1(ones[n])};
    }
    return words;
}

} // namespace

QStringList spokenWords(const QString &phrase)
{
    QStringList raw;
    QString current;
    // Ends the current word. Trailing apostrophes go, so "dogs'" becomes "dogs".
    const auto flush = [&] {
        while (current.startsWith(u'\''))
            current.remove(0, 1);
        while (current.endsWith(u'\''))
            current.chop(1);
        if (!current.isEmpty())
            raw.append(current);
        current.clear();
    };
    // A change between letters and digits starts a new word: "mp3" becomes "mp" and "three".
    const auto kind = [](QChar c) { return c.isDigit() ? 1 : 0; };
    // The decomposition parts an accented letter from its mark, which is then skipped: "é" becomes
    // "e".
    for (QChar c : phrase.normalized(QString::NormalizationForm_KD)) {
        if (c.isMark())
            continue;
        c = c.toLower();
        // Letters that decomposition leaves whole, and the curly apostrophe. Lower-casing comes
        // first, so lower-case keys are enough: "Straße" becomes "strasse".
        static const QHash<QChar, QString> latin = {{u'ß', u"ss"_s}, {u'æ', u"ae"_s}, {u'œ', u"oe"_s},
                                                    {u'ø', u"o"_s},  {u'ł', u"l"_s},  {u'đ', u"d"_s},
                                                    {u'þ', u"th"_s}, {u'ð', u"th"_s}, {u'’', u"'"_s}};
        const QString spelt = latin.value(c, QString(c));
        for (QChar s : spelt) {
            // Letters of other scripts count as separators, so a phrase written wholly in one
            // yields no words and grammar() leaves it out.
            const bool letter = (s >= u'a' && s <= u'z') || (s >= u'0' && s <= u'9');
            // An apostrophe is inside a word only, so a number is digits alone ("1'23", "1'n").
            const bool apostrophe = s == u'\'' && !current.isEmpty() && !current.back().isDigit();
            if (letter && !current.isEmpty() && kind(current.back()) != kind(s))
                flush();
            if (letter || apostrophe)
                current.append(s);
            else {
                // Flushed before "and" is added, to keep the order: "R&D" gives "r", "and", "d".
                flush();
                if (s == u'&')
                    raw.append(u"and"_s);
            }
        }
    }
    flush();

    QStringList words;
    for (const QString &token : std::as_const(raw)) {
        if (!token.front().isDigit()) {
            words.append(token);
            continue;
        }
        constexpr qsizetype longestNumber = 6;
        // Up to six digits are read as one number, which keeps numberWords() in its range: "2024"
        // is "two thousand twenty four". Longer runs and those with a leading zero are read digit
        // by digit: "007" is "zero zero seven".
        if (token.size() > longestNumber || (token.size() > 1 && token.front() == u'0')) {
            for (QChar digit : token)
                words.append(numberWords(digit.digitValue()));
        } else {
            words.append(numberWords(token.toLongLong()));
        }
    }
    return words;
}

QString pronounce(const Dictionary &dictionary, const QString &word)
{
    if (QString known = dictionary(word); !known.isEmpty())
        return known;
    // Each letter is looked up as a word of its own. If the dictionary has none of them, the
    // result holds no phones.
    if (std::none_of(word.begin(), word.end(), [](QChar c) { return isVowel(c) || c == u'y'; })) {
        QStringList letters;
        for (QChar c : word)
            letters.append(dictionary(QString(c)));
        return letters.join(u' ');
    }
    // Pieces of four letters or more: the dictionary's short entries are mostly abbreviations.
    constexpr qsizetype shortestPiece = 4;
    constexpr qsizetype longestSplitWord = 40;
    if (word.size() <= longestSplitWord) {
        // Tries the longest pieces first, the head before the tail at each length, and leaves at
        // least two letters over. With "planets" in the dictionary, "exoplanets" matches as a tail
        // at length 7 and "exo" is worked out by itself. The remainder is always shorter than the
        // word, so the recursion ends.
        for (qsizetype length = word.size() - 2; length >= shortestPiece; --length) {
            if (QString head = dictionary(word.first(length)); !head.isEmpty())
                return head + u' ' + pronounce(dictionary, word.sliced(length));
            if (QString tail = dictionary(word.last(length)); !tail.isEmpty())
                return pronounce(dictionary, word.first(word.size() - length)) + u' ' + tail;
        }
    }
    return spellingRules(word);
}

QList<std::pair<QByteArray, QByteArray>> appNameEntries()
{
    // Said as in "quill" + "et" or with a weak last vowel.
    const QByteArray word = "quillet";
    const char *const pronunciations[] = {"K W IH L AH T", "K W IH L IH T", "K W IH L EH T"};
    QList<std::pair<QByteArray, QByteArray>> entries;
    for (const char *phones : pronunciations) {
        // The first entry is the bare word and the later ones are numbered from 2: "quillet",
        // "quillet(2)", "quillet(3)".
        const qsizetype alternative = entries.size() + 1;
        entries.append(
            {alternative == 1 ? word : word + '(' + QByteArray::number(alternative) + ')', phones});
    }
    return entries;
}

QByteArray Grammar::jsgf() const
{
    QStringList alternatives = phraseOfSpoken.keys();
    // A QHash has no fixed order, so the keys are sorted to give the same text for the same
    // phrases.
    alternatives.sort();
    return "#JSGF V1.0;\ngrammar commands;\npublic <command> = " + alternatives.join(u" | "_s).toUtf8() +
           " ;\n";
}

// Works in three passes: find the spoken form of each phrase, find forms shared by different
// phrases, then sort the phrases into heard and left out. The last pass must wait for the second,
// because a later phrase can make an earlier one ambiguous.
Grammar grammar(const QStringList &phrases, const Dictionary &dictionary)
{
    Grammar result;
    // Each phrase's spoken words, with phones for the words the dictionary lacks.
    QList<QString> spokenForms(phrases.size());
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        QStringList said;
        for (QString word : spokenWords(phrases.at(i))) {
            if (dictionary(word).isEmpty() && !result.newWords.contains(word)) {
                // An unknown word is tried again without its apostrophes, and the bare form is
                // used if the dictionary or an earlier phrase has it. Otherwise the bare form
                // becomes the new word, so the keys of newWords hold no apostrophe.
                if (word.contains(u'\'')) {
                    word.remove(u'\'');
                    if (!dictionary(word).isEmpty() || result.newWords.contains(word)) {
                        said.append(word);
                        continue;
                    }
                }
                const QString wordPhones = pronounce(dictionary, word);
                // A word without phones is dropped and the rest of the phrase is kept. If nothing
                // remains, the form is empty and the phrase is left out.
                if (wordPhones.isEmpty())
                    continue;
                result.newWords.insert(word, wordPhones);
            }
            said.append(word);
        }
        spokenForms[i] = said.join(u' ');
    }

    QHash<QString, qsizetype> first;
    QSet<QString> ambiguous;
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        const QString &form = spokenForms.at(i);
        if (form.isEmpty())
            continue;
        // "Deck 2" and "Deck two" both become "deck two" but differ as text, so neither is heard.
        // A repeat of the same text is not ambiguous.
        if (const auto seen = first.constFind(form); seen == first.cend())
            first.insert(form, i);
        else if (phrases.at(*seen) != phrases.at(i))
            ambiguous.insert(form);
    }
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        const QString &form = spokenForms.at(i);
        // Of identical phrases only the first index is stored; the repeats are not listed as left
        // out.
        if (form.isEmpty() || ambiguous.contains(form))
            result.leftOut.append(phrases.at(i));
        else if (first.value(form) == i)
            result.phraseOfSpoken.insert(form, i);
    }
    return result;
}

} // namespace Pronunciation
