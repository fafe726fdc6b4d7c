/*
 * Turns 16-bit mono sound into text with pocketsphinx, either as one of a given list of command
 * phrases or as free dictation. create() loads the models; expectCommands() reduces the phrases to
 * spoken words, adds unknown words to the dictionary and builds a grammar from them. Sound comes
 * in whole through recognise(), or piece by piece through begin(), feed() and finish(). Both ways
 * end in heardSoFar(), which leads the hypothesis back to its phrase. One Decoder holds the shared
 * state, so the current search and the `commands` flag must change together.
 */
#include "SpeechRecogniser.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <ckd_alloc.h>
#include <cmath>
#include <cstring>
#include <err.h>
#include <fsg_model.h>
#include <jsgf.h>
#include <numeric>
#include <pocketsphinx.h>

using namespace Qt::StringLiterals;

#ifndef QUILLET_POCKETSPHINX_MODEL_DIR
#define QUILLET_POCKETSPHINX_MODEL_DIR "/usr/share/pocketsphinx/model"
#endif

namespace {

// The names under which one decoder keeps its two searches; useSearch() switches between them.
constexpr auto commandSearch = "commands";
constexpr auto dictationSearch = "dictation";
// A grammar of a few dozen phrases needs far wider beams than the general model's defaults: with
// those, most phrases of espeak-ng's voices reached no end of the grammar at all. Wider still hears
// more of them but starts taking phrases for others. Dictation keeps the defaults, which are more
// than twice as fast there.
constexpr double grammarBeam = 1e-80;
constexpr double grammarWordBeam = 1e-60;
// Silence that ends an utterance, in 10 ms frames: long enough for a pause before a deck name.
constexpr auto speechTail = "70";
// An utterance that never pauses is cut off here.
constexpr qsizetype longestUtterance = 20 * SpeechRecogniser::sampleRate;
// Sound kept from before the speech starts, for a second pass over the utterance.
constexpr qsizetype leadIn = SpeechRecogniser::sampleRate;

// The app's own name is in no dictionary; said as in "quill" + "et" or with a weak last vowel.
const char *const appName = "quillet";
const char *const appNamePronunciations[] = {"K W IH L AH T", "K W IH L IH T", "K W IH L EH T"};

// An empty result means the word is not in the dictionary. The string from ps_lookup_word()
// belongs to the caller and is released with ckd_free().
QString lookup(ps_decoder_t *ps, const QString &word)
{
    char *phones = ps_lookup_word(ps, word.toUtf8().constData());
    if (!phones)
        return {};
    QString result = QString::fromUtf8(phones);
    ckd_free(phones);
    return result;
}

bool isVowel(QChar c)
{
    return QStringView(u"aeiou").contains(c);
}

// The letter y counts as neither vowel nor consonant here, since spellingRules() treats it by its
// place in the word.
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
    // Searched from the top, and the first entry that fits the letters and the position wins.
    // Longer groups therefore stand before the shorter ones they contain ("tch" before "ch", "que"
    // before "qu"), and the "gh" for the start of a word before the general one.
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
    // `next` matters only for c and g, which are soft before e, i and y; `last` only for a, i, o
    // and u, which sound different at the end of a word.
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
    const auto add = [&phones](const char *p) {
        if (*p)
            phones.append(QString::fromLatin1(p));
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = w.at(i);
        const QChar next = i + 1 < n ? w.at(i + 1) : QChar();
        // Vowel, one consonant, final e: the vowel is long and the e silent, so "stone" gives S T
        // OW N. Passing e as the next letter makes c and g soft, so "lace" ends in S. An r in the
        // middle is left to groups such as "ar" and "or", and three-letter words are not treated
        // this way.
        if (isVowel(c) && i + 3 == n && w.at(n - 1) == u'e' && isConsonant(next) && next != u'r' && n > 3) {
            add(longVowel(c));
            add(single(next, u'e', false));
            break;
        }
        // A final e after any other consonant is silent too: "dance" gives D AE N S.
        if (i == n - 1 && c == u'e' && n > 2 && !isVowel(w.at(i - 1)))
            break;
        // The second of two equal consonants is skipped, so "kitten" has one T. Vowels are exempt,
        // because "ee" and "oo" are groups of their own. This stands before the group search, so
        // the skipped letter cannot begin a group.
        if (i > 0 && c == w.at(i - 1) && isConsonant(c)) {
            ++i;
            continue;
        }
        // Only a y that no group has taken arrives here; "ay", "ey" and "oy" are consumed from
        // their vowel.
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

// Phones for a lower-case word of a-z: the dictionary's, else a dictionary word at its start or
// end with the rest worked out the same way ("exo" + "planets"), else the spelling rules. A word
// without a vowel is an abbreviation, said letter by letter.
QString pronounce(ps_decoder_t *ps, const QString &word)
{
    if (QString known = lookup(ps, word); !known.isEmpty())
        return known;
    // Here y counts as a vowel, so "rhythm" is not read as an abbreviation.
    if (std::none_of(word.begin(), word.end(), [](QChar c) { return isVowel(c) || c == u'y'; })) {
        QStringList letters;
        for (QChar c : word)
            letters.append(lookup(ps, QString(c)));
        return letters.join(u' ');
    }
    // Pieces of four letters or more: the dictionary's short entries are mostly abbreviations.
    constexpr qsizetype shortestPiece = 4;
    // Each length costs up to two dictionary lookups and the remainder may be split again, so
    // longer words go straight to the spelling rules.
    constexpr qsizetype longestSplitWord = 40;
    if (word.size() <= longestSplitWord) {
        // The longest piece is tried first, and at equal length one at the start before one at the
        // end. At least two letters are left over: a ten-letter word is tried with pieces of 8
        // down to 4, and a five-letter word is not split. The remainder is always shorter than the
        // word, so the recursion ends.
        for (qsizetype length = word.size() - 2; length >= shortestPiece; --length) {
            if (QString head = lookup(ps, word.first(length)); !head.isEmpty())
                return head + u' ' + pronounce(ps, word.sliced(length));
            if (QString tail = lookup(ps, word.last(length)); !tail.isEmpty())
                return pronounce(ps, word.first(word.size() - length)) + u' ' + tail;
        }
    }
    return spellingRules(word);
}

// Takes 0 to 999999, the range tokens() keeps to; a negative number would index outside the
// tables. The thousands are spoken by a recursive call: 42350 becomes "forty two thousand three
// hundred fifty".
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
        // A remainder of zero is left out, so 3000 does not end in "zero".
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

// The words of a phrase as they are said, in lower case: accents dropped, "&" said "and", numbers
// as words. Anything else that is not a letter, a digit or an inner apostrophe separates words,
// so no text of a user's deck name reaches the grammar's syntax.
QStringList tokens(const QString &phrase)
{
    QStringList raw;
    QString current;
    const auto flush = [&] {
        while (current.startsWith(u'\''))
            current.remove(0, 1);
        while (current.endsWith(u'\''))
            current.chop(1);
        if (!current.isEmpty())
            raw.append(current);
        current.clear();
    };
    const auto kind = [](QChar c) { return c.isDigit() ? 1 : 0; };
    // Compatibility decomposition splits an accented letter into its base letter and a mark, and
    // the mark is then skipped.
    for (QChar c : phrase.normalized(QString::NormalizationForm_KD)) {
        if (c.isMark())
            continue;
        c = c.toLower();
        static const QHash<QChar, QString> latin = {{u'ß', u"ss"_s}, {u'æ', u"ae"_s}, {u'œ', u"oe"_s},
                                                    {u'ø', u"o"_s},  {u'ł', u"l"_s},  {u'đ', u"d"_s},
                                                    {u'þ', u"th"_s}, {u'ð', u"th"_s}, {u'’', u"'"_s}};
        // The table is for letters that decomposition leaves whole. It holds lower case only, so
        // it must be consulted after toLower(); one letter may become two, as ß becomes "ss".
        const QString spelt = latin.value(c, QString(c));
        for (QChar s : spelt) {
            const bool letter = (s >= u'a' && s <= u'z') || (s >= u'0' && s <= u'9');
            // A change between letters and digits also ends a word: "b12" becomes "b" and
            // "twelve".
            if (letter && !current.isEmpty() && current.back() != u'\'' && kind(current.back()) != kind(s))
                flush();
            if (letter || (s == u'\'' && !current.isEmpty()))
                current.append(s);
            else {
                // The word so far is closed before "and" is added, which keeps the order: "Q&A"
                // becomes "q and a".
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
        // Long numbers and those with a leading zero are read digit by digit: "007" is "zero zero
        // seven", while "1999" is "one thousand nine hundred ninety nine". A lone "0" stays a
        // number.
        if (token.size() > longestNumber || (token.size() > 1 && token.front() == u'0')) {
            for (QChar digit : token)
                words.append(numberWords(digit.digitValue()));
        } else {
            words.append(numberWords(token.toLongLong()));
        }
    }
    return words;
}

// What ps_set_jsgf_string does, less its leak: this version never frees the parsed grammar.
int buildGrammar(ps_decoder_t *ps, const QByteArray &jsgfText)
{
    jsgf_t *jsgf = jsgf_parse_string(jsgfText.constData(), nullptr);
    if (!jsgf)
        return -1;
    // Stays negative unless every step succeeds, so the caller needs only one test. The search
    // keeps its own reference to the model, and the one held here is released either way.
    int result = -1;
    if (jsgf_rule_t *rule = jsgf_get_public_rule(jsgf)) {
        fsg_model_t *fsg =
            jsgf_build_fsg(jsgf, rule, ps_get_logmath(ps), cmd_ln_float_r(ps_get_config(ps), "-lw"));
        if (fsg) {
            result = ps_set_fsg(ps, commandSearch, fsg);
            fsg_model_free(fsg);
        }
    }
    jsgf_grammar_free(jsgf);
    return result;
}

// Built from single bytes, so neither alignment nor the machine's byte order matters. The cast to
// quint8 keeps a char above 0x7f from being sign-extended. The caller must have checked that the
// bytes are there.
quint16 le16(const char *p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 le32(const char *p)
{
    return quint32(le16(p)) | quint32(le16(p + 2)) << 16;
}

} // namespace

// Owns the pocketsphinx objects and what must be remembered between calls.
struct SpeechRecogniser::Decoder
{
    ~Decoder()
    {
        // The decoder goes before the configuration it was made from. Either may be null when
        // create() gives up halfway.
        if (ps)
            ps_free(ps);
        if (config)
            cmd_ln_free_r(config);
    }

    cmd_ln_t *config = nullptr;
    ps_decoder_t *ps = nullptr;
    // The three beams as loaded, which expectCommands() puts back after building a grammar with
    // its own.
    double beam = 0;
    double phoneBeam = 0;
    double wordBeam = 0;

    // The phrase list of the grammar in place, joined by line breaks. It is cleared before a
    // rebuild, so a failed one does not leave the old key behind.
    QString grammarKey;
    // The list as it was passed in; the indices in phraseOfSpoken point into it and are what a
    // Heard carries, so the two are replaced together.
    QStringList phrases;
    QStringList leftOut;
    QHash<QString, qsizetype> phraseOfSpoken;
    // Whether a hypothesis is to be looked up as a command phrase or returned as dictation.
    bool commands = false;

    bool inUtterance = false;
    // Set by the first speech in an utterance and kept until begin(); from then on feed() drops no
    // more sound.
    bool spoke = false;
    // The sound since begin(), less early silence, kept because heardSoFar() may have to decode it
    // again.
    Samples utterance;

    bool useSearch(const char *name) { return ps_set_search(ps, name) == 0; }

    // The best hypothesis of the utterance just ended, empty when none was found.
    QString hypothesis()
    {
        int32 score = 0;
        const char *hyp = ps_get_hyp(ps, &score);
        // simplified() leaves single spaces between words, which is how the keys of phraseOfSpoken
        // are joined. The text is copied because the decoder owns the buffer.
        return hyp ? QString::fromUtf8(hyp).simplified() : QString();
    }
};

SpeechRecogniser::Models SpeechRecogniser::Models::installed()
{
    const QString folder = QStringLiteral(QUILLET_POCKETSPHINX_MODEL_DIR "/en-us");
    return {folder + u"/en-us"_s, folder + u"/cmudict-en-us.dict"_s, folder + u"/en-us.lm.bin"_s};
}

SpeechRecogniser::SpeechRecogniser(std::unique_ptr<Decoder> decoder) : m_decoder(std::move(decoder)) {}

SpeechRecogniser::~SpeechRecogniser() = default;

Result<std::unique_ptr<SpeechRecogniser>> SpeechRecogniser::create(const Models &models)
{
    // Checked beforehand so that the message can name the missing path.
    for (const QString &path : {models.acoustic, models.dictionary, models.language}) {
        if (!QFileInfo::exists(path))
            return Error(
                u"The speech model is missing (%1): install the pocketsphinx-en-us package."_s.arg(path));
    }
    // pocketsphinx reports every step on stderr; nothing is logged.
    err_set_logfp(nullptr);
    const QByteArray acoustic = QFile::encodeName(models.acoustic);
    const QByteArray dictionary = QFile::encodeName(models.dictionary);
    const QByteArray language = QFile::encodeName(models.language);
    auto decoder = std::make_unique<Decoder>();
    decoder->config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-dict", dictionary.constData(),
                    "-logfn", "/dev/null", "-vad_postspeech", speechTail, nullptr);
    if (decoder->config)
        decoder->ps = ps_init(decoder->config);
    // Added before any search exists, so no search is rebuilt for it.
    char alternative[32];
    // Pronunciations after the first are entered as numbered alternatives of the same word:
    // "quillet", "quillet(2)", "quillet(3)". If loading failed, ps is null here and the check
    // below reports it.
    for (int i = 0; const char *phones : appNamePronunciations) {
        if (i == 0)
            std::snprintf(alternative, sizeof alternative, "%s", appName);
        else
            std::snprintf(alternative, sizeof alternative, "%s(%d)", appName, i + 1);
        ++i;
        if (decoder->ps)
            ps_add_word(decoder->ps, alternative, phones, FALSE);
    }
    // The general model's search is named here (ps_get_search leaks in this version).
    if (!decoder->ps || ps_set_lm_file(decoder->ps, dictationSearch, language.constData()) < 0 ||
        !decoder->useSearch(dictationSearch))
        return Error(u"The speech model in %1 could not be loaded."_s.arg(QFileInfo(models.acoustic).path()));
    decoder->beam = cmd_ln_float_r(decoder->config, "-beam");
    decoder->phoneBeam = cmd_ln_float_r(decoder->config, "-pbeam");
    decoder->wordBeam = cmd_ln_float_r(decoder->config, "-wbeam");

    return std::unique_ptr<SpeechRecogniser>(new SpeechRecogniser(std::move(decoder)));
}

// Returns the phrases that cannot be listened for, which is not an error as long as one remains.
Result<QStringList> SpeechRecogniser::expectCommands(const QStringList &phrases)
{
    Decoder &d = *m_decoder;
    const QString key = phrases.join(u'\n');
    // The same phrases in the same order need only a switch back to the grammar already built, as
    // after a spell of dictation.
    if (key == d.grammarKey && d.useSearch(commandSearch)) {
        d.commands = true;
        return d.leftOut;
    }

    // Each phrase's spoken words, with pronunciations for the words the dictionary lacks.
    QHash<QString, QString> newWords;
    QList<QString> spokenForms(phrases.size());
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        QStringList said;
        for (QString word : tokens(phrases.at(i))) {
            // Words already in newWords are skipped, so each is worked out and added once however
            // many phrases use it.
            if (lookup(d.ps, word).isEmpty() && !newWords.contains(word)) {
                // An unknown word with an apostrophe is tried without it, "newton's" as "newtons".
                // The shortened form is used from here on, also in the grammar, since pronounce()
                // works on plain letters.
                if (word.contains(u'\'')) {
                    word.remove(u'\'');
                    if (!lookup(d.ps, word).isEmpty() || newWords.contains(word)) {
                        said.append(word);
                        continue;
                    }
                }
                const QString phones = pronounce(d.ps, word);
                // A word without any phones is dropped, and the phrase is listened for by its
                // other words.
                if (phones.isEmpty())
                    continue;
                newWords.insert(word, phones);
            }
            said.append(word);
        }
        spokenForms[i] = said.join(u' ');
    }

    // A phrase is heard only if it sounds like no other; the same text given twice is one phrase.
    QHash<QString, qsizetype> first;
    QSet<QString> ambiguous;
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        const QString &form = spokenForms.at(i);
        if (form.isEmpty())
            continue;
        // "Quiz me on C4" and "Quiz me on c 4" are different texts that are both spoken "quiz me
        // on c four". Nothing could tell which one was meant, so both are left out.
        if (const auto seen = first.constFind(form); seen == first.cend())
            first.insert(form, i);
        else if (phrases.at(*seen) != phrases.at(i))
            ambiguous.insert(form);
    }
    QStringList leftOut;
    QHash<QString, qsizetype> phraseOfSpoken;
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        // A later copy of the same text is neither mapped nor reported as left out: the index of
        // the first stands for it.
        const QString &form = spokenForms.at(i);
        if (form.isEmpty() || ambiguous.contains(form))
            leftOut.append(phrases.at(i));
        else if (first.value(form) == i)
            phraseOfSpoken.insert(form, i);
    }
    // The decoder has not been altered up to here, so after this error an earlier grammar is still
    // in place.
    if (phraseOfSpoken.isEmpty())
        return Error(u"None of the command phrases can be listened for."_s);

    // The grammar's search is replaced below, and pocketsphinx frees a replaced search even when it
    // is the current one.
    d.useSearch(dictationSearch);
    // From here until the grammar is complete the state says dictation, so an error on the way
    // leaves the decoder usable for that.
    d.commands = false;
    d.grammarKey.clear();
    qsizetype added = 0;
    for (auto word = newWords.cbegin(); word != newWords.cend(); ++word) {
        // Only the last addition rebuilds the searches over the grown dictionary.
        const bool last = ++added == newWords.size();
        if (ps_add_word(d.ps, word.key().toUtf8().constData(), word.value().toLatin1().constData(), last) < 0)
            return Error(u"The word \"%1\" could not be added to the dictionary."_s.arg(word.key()));
    }

    // QHash has no fixed order; sorting makes the grammar text depend on the phrases alone.
    QStringList alternatives = phraseOfSpoken.keys();
    alternatives.sort();
    const QByteArray jsgf =
        "#JSGF V1.0;\ngrammar commands;\npublic <command> = " + alternatives.join(u" | "_s).toUtf8() + " ;\n";
    // The new search takes its beams from the shared configuration while it is built, so the wide
    // ones are set just around that call.
    cmd_ln_set_float_r(d.config, "-beam", grammarBeam);
    cmd_ln_set_float_r(d.config, "-pbeam", grammarBeam);
    cmd_ln_set_float_r(d.config, "-wbeam", grammarWordBeam);
    const int built = buildGrammar(d.ps, jsgf);
    // Put back before the result is tested, so that a failure does not leave dictation with the
    // grammar's beams.
    cmd_ln_set_float_r(d.config, "-beam", d.beam);
    cmd_ln_set_float_r(d.config, "-pbeam", d.phoneBeam);
    cmd_ln_set_float_r(d.config, "-wbeam", d.wordBeam);
    if (built < 0 || !d.useSearch(commandSearch))
        return Error(u"The grammar of the command phrases could not be built."_s);

    // Recorded only now that the search is built and current, so the key never names a grammar
    // that failed.
    d.grammarKey = key;
    d.phrases = phrases;
    d.leftOut = leftOut;
    d.phraseOfSpoken = std::move(phraseOfSpoken);
    d.commands = true;
    return leftOut;
}

// The grammar and its key are kept, which makes a later expectCommands() with the same phrases
// cheap.
void SpeechRecogniser::expectDictation()
{
    m_decoder->useSearch(dictationSearch);
    m_decoder->commands = false;
}

Result<SpeechRecogniser::Heard> SpeechRecogniser::recognise(std::span<const qint16> samples)
{
    Decoder &d = *m_decoder;
    // An utterance left open by begin() is abandoned, as pocketsphinx cannot start a second one
    // inside it.
    if (d.inUtterance) {
        ps_end_utt(d.ps);
        d.inUtterance = false;
    }
    if (ps_start_utt(d.ps) < 0)
        return Error(u"The recogniser could not start listening."_s);
    // The last argument says that this is the whole utterance, unlike in feed(), where more may
    // follow.
    const int decoded = ps_process_raw(d.ps, samples.data(), samples.size(), FALSE, TRUE);
    // Ended before the result is looked at, so the decoder is ready for the next utterance after a
    // failure too.
    ps_end_utt(d.ps);
    if (decoded < 0)
        return Error(u"The recogniser could not decode the sound."_s);
    return heardSoFar(samples);
}

void SpeechRecogniser::begin()
{
    Decoder &d = *m_decoder;
    if (d.inUtterance)
        ps_end_utt(d.ps);
    // A failed start is not reported here: feed() then answers Ended at once and finish() returns
    // an error.
    d.inUtterance = ps_start_utt(d.ps) >= 0;
    d.spoke = false;
    d.utterance.clear();
}

// Answers Waiting until speech is heard, Speaking while it lasts, then Ended, after which the
// caller is to call finish(). A decoding failure also gives Ended but leaves the utterance open
// for finish() to close.
SpeechRecogniser::Progress SpeechRecogniser::feed(std::span<const qint16> samples)
{
    Decoder &d = *m_decoder;
    if (!d.inUtterance)
        return Progress::Ended;
    if (ps_process_raw(d.ps, samples.data(), samples.size(), FALSE, FALSE) < 0)
        return Progress::Ended;
    d.utterance.append(QList<qint16>(samples.begin(), samples.end()));
    const bool inSpeech = ps_get_in_speech(d.ps);
    // Until speech starts only the newest second is kept, so a long wait does not grow the buffer
    // and the beginning of the first word is still there for a second pass.
    if (!d.spoke && !inSpeech) {
        if (d.utterance.size() > leadIn)
            d.utterance.remove(0, d.utterance.size() - leadIn);
        return Progress::Waiting;
    }
    d.spoke = true;
    // pocketsphinx reports speech until the silence of speechTail has passed, 70 frames or 0.7 s,
    // so a short pause does not end the utterance. The limit of 20 s counts the lead-in too: after
    // a full second of it, about 19 s of speech remain.
    return inSpeech && d.utterance.size() < longestUtterance ? Progress::Speaking : Progress::Ended;
}

Result<SpeechRecogniser::Heard> SpeechRecogniser::finish()
{
    Decoder &d = *m_decoder;
    if (!d.inUtterance)
        return Error(u"The recogniser was not listening."_s);
    ps_end_utt(d.ps);
    d.inUtterance = false;
    // Moved out so that the member is empty again while this copy serves heardSoFar().
    const Samples utterance = std::exchange(d.utterance, {});
    return heardSoFar(utterance);
}

// Call only after ps_end_utt(), when the hypothesis is final. `utterance` must be the same sound
// that was just decoded.
Result<SpeechRecogniser::Heard> SpeechRecogniser::heardSoFar(std::span<const qint16> utterance)
{
    Decoder &d = *m_decoder;
    // Read first, because the second pass below replaces the decoder's hypothesis.
    const QString hypothesis = d.hypothesis();
    if (!d.commands)
        return Heard{hypothesis};
    if (const auto phrase = d.phraseOfSpoken.constFind(hypothesis); phrase != d.phraseOfSpoken.cend())
        return Heard{d.phrases.at(*phrase), *phrase};

    // No phrase fits: a second pass with the general model tells what was said instead.
    d.useSearch(dictationSearch);
    QString words;
    // If this pass fails, the result is a Heard with no words, not an error.
    if (ps_start_utt(d.ps) >= 0) {
        const bool decoded = ps_process_raw(d.ps, utterance.data(), utterance.size(), FALSE, TRUE) >= 0;
        ps_end_utt(d.ps);
        if (decoded)
            words = d.hypothesis();
    }
    // Switched back so that the next utterance is matched against the commands again.
    d.useSearch(commandSearch);
    return Heard{words};
}

Result<SpeechRecogniser::Samples> SpeechRecogniser::readWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error(u"Couldn't open the recording %1: %2"_s.arg(path, file.errorString()));
    Result<Samples> samples = decodeWav(file.readAll());
    // The errors of decodeWav() are sentence ends in lower case, made to follow this prefix.
    if (!samples)
        return Error(u"Couldn't read the recording %1: %2"_s.arg(path, samples.error().description()));
    return samples;
}

// Walks the chunks of a RIFF file until the first "data" chunk, which must come after "fmt ", and
// returns its sound as mono at sampleRate. Chunks of other kinds are skipped.
Result<SpeechRecogniser::Samples> SpeechRecogniser::decodeWav(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Error(u"it is not a WAV file (no RIFF WAVE header)."_s);

    bool haveFormat = false;
    int channels = 0;
    int rate = 0;
    // The condition guarantees the eight bytes of a chunk's id and length; anything read beyond
    // them needs its own check against `size`.
    for (qsizetype at = 12; at + 8 <= size;) {
        const QByteArrayView id(data + at, 4);
        const qsizetype length = le32(data + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            constexpr quint16 pcm = 1;
            constexpr quint16 extensible = 0xFFFE;
            if (length < 16 || body + 16 > size)
                return Error(u"its header is cut short."_s);
            quint16 format = le16(data + body);
            // The extensible format keeps the real format code in the first two bytes of its
            // sub-format field, 24 bytes into the chunk.
            if (format == extensible && length >= 26 && body + 26 <= size)
                format = le16(data + body + 24);
            channels = le16(data + body + 2);
            rate = int(le32(data + body + 4));
            const int bits = le16(data + body + 14);
            if (format != pcm)
                return Error(u"its sound is not PCM (format %1); only 16-bit PCM is read."_s.arg(format));
            if (bits != 16)
                return Error(u"it has %1-bit samples; only 16-bit PCM is read."_s.arg(bits));
            if (channels < 1 || channels > 2)
                return Error(u"it has %1 channels; only mono and stereo are read."_s.arg(channels));
            if (rate < 4000 || rate > 384000)
                return Error(u"its sample rate of %1 Hz is not a sound recording's."_s.arg(rate));
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return Error(u"its sound comes before its format."_s);
            // Streaming writers leave the length at its largest: the sound runs to the file's end.
            const qsizetype frameBytes = 2 * channels;
            // The division drops an incomplete last frame: ten bytes of stereo, at four bytes a
            // frame, hold two frames.
            const qsizetype frames = std::min(length, size - body) / frameBytes;
            if (frames == 0)
                return Error(u"it holds no sound."_s);
            Samples mono(frames);
            for (qsizetype i = 0; i < frames; ++i) {
                const char *frame = data + body + i * frameBytes;
                const int left = qint16(le16(frame));
                // Stereo is averaged. The sum is an int, so two samples of 32767 add up to 65534
                // without overflow and halve to 32767.
                mono[i] = channels == 1 ? qint16(left) : qint16((left + qint16(le16(frame + 2))) / 2);
            }
            return rate == sampleRate ? mono : resample(mono, rate);
        }
        // Chunks start at even offsets, so an odd length is followed by one padding byte.
        at = body + length + (length & 1);
    }
    return Error(haveFormat ? u"it holds no sound."_s : u"its header is cut short."_s);
}

SpeechRecogniser::Samples SpeechRecogniser::resample(std::span<const qint16> samples, int fromRate)
{
    if (fromRate == sampleRate || samples.empty())
        return Samples(samples.begin(), samples.end());
    // Output sample n lies at input position n * down / up.
    const int common = std::gcd(fromRate, sampleRate);
    // The two rates in lowest terms: an input at three times the wanted rate gives up 1 and down
    // 3, one at one and a half times gives up 2 and down 3.
    const qint64 up = sampleRate / common;
    const qint64 down = fromRate / common;
    // Windowed sinc, cut off at the lower of the two Nyquist frequencies.
    const double cutoff = std::min(1.0, double(up) / double(down));
    constexpr double zeroCrossings = 16;
    // A lower cutoff stretches the kernel: at 1/3 it reaches 48 input samples to each side instead
    // of 16.
    const double halfWidth = zeroCrossings / cutoff;
    const int reach = int(std::ceil(halfWidth));
    // The raised cosine brings the sinc smoothly to zero at halfWidth. The factor `cutoff` makes
    // up for the wider kernel adding more samples, so the loudness stays the same.
    const auto kernel = [&](double x) {
        if (std::abs(x) >= halfWidth)
            return 0.0;
        const double arg = M_PI * cutoff * x;
        const double sinc = arg == 0 ? 1.0 : std::sin(arg) / arg;
        return cutoff * sinc * (0.5 + 0.5 * std::cos(M_PI * x / halfWidth));
    };
    // One row of weights per fractional position when there are few of them.
    constexpr qint64 mostPhases = 4096;
    // j runs from -reach + 1 to reach, which is 2 * reach values; adding reach - 1 turns it into a
    // column from 0 to taps - 1.
    const qsizetype taps = 2 * reach;
    std::vector<double> table;
    if (up <= mostPhases) {
        table.resize(size_t(up * taps));
        for (qint64 phase = 0; phase < up; ++phase) {
            for (int j = -reach + 1; j <= reach; ++j)
                table[size_t(phase * taps + j + reach - 1)] = kernel(double(phase) / double(up) - j);
        }
    }

    const qint64 inputs = qint64(samples.size());
    // Rounded down, so the position of the last output still lies before the end of the input: 100
    // samples at up 2 and down 3 give 66.
    const qint64 outputs = inputs * up / down;
    Samples result(outputs);
    for (qint64 n = 0; n < outputs; ++n) {
        // Whole and fractional part of the input position, in integers so that no error builds up
        // along the recording. With up 2 and down 3, output 1 lies at 1.5: base 1 and phase 1 of
        // 2.
        const qint64 base = n * down / up;
        const qint64 phase = n * down % up;
        double sum = 0;
        for (int j = -reach + 1; j <= reach; ++j) {
            const qint64 k = base + j;
            // Beyond either end the input counts as silence.
            if (k < 0 || k >= inputs)
                continue;
            const double weight = table.empty() ? kernel(double(phase) / double(up) - j)
                                                : table[size_t(phase * taps + j + reach - 1)];
            sum += weight * samples[size_t(k)];
        }
        // The filter can overshoot at loud, steep passages; without the clamp such a sum would
        // wrap around to the opposite sign.
        result[n] = qint16(std::clamp(std::lround(sum), -32768L, 32767L));
    }
    return result;
}
