#include "SpeechRecogniser.h"

#include "Pronunciation.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <ckd_alloc.h>
#include <err.h>
#include <fsg_model.h>
#include <jsgf.h>
#include <pocketsphinx.h>

using namespace Qt::StringLiterals;

#ifndef QUILLET_POCKETSPHINX_MODEL_DIR
#define QUILLET_POCKETSPHINX_MODEL_DIR "/usr/share/pocketsphinx/model"
#endif

namespace {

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

QString lookup(ps_decoder_t *ps, const QString &word)
{
    char *phones = ps_lookup_word(ps, word.toUtf8().constData());
    if (!phones)
        return {};
    QString result = QString::fromUtf8(phones);
    ckd_free(phones);
    return result;
}

// What ps_set_jsgf_string does, less its leak: this version never frees the parsed grammar.
int buildGrammar(ps_decoder_t *ps, const QByteArray &jsgfText)
{
    jsgf_t *jsgf = jsgf_parse_string(jsgfText.constData(), nullptr);
    if (!jsgf)
        return -1;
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

} // namespace

struct SpeechRecogniser::Decoder
{
    ~Decoder()
    {
        if (ps)
            ps_free(ps);
        if (config)
            cmd_ln_free_r(config);
    }

    cmd_ln_t *config = nullptr;
    ps_decoder_t *ps = nullptr;
    double beam = 0;
    double phoneBeam = 0;
    double wordBeam = 0;

    QString grammarKey;
    QStringList phrases;
    QStringList leftOut;
    QHash<QString, qsizetype> phraseOfSpoken;
    bool commands = false;

    bool inUtterance = false;
    bool spoke = false;
    Samples utterance;

    bool useSearch(const char *name) { return ps_set_search(ps, name) == 0; }

    // The best hypothesis of the utterance just ended, empty when none was found.
    QString hypothesis()
    {
        int32 score = 0;
        const char *hyp = ps_get_hyp(ps, &score);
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
    for (const QString &path : {models.acoustic, models.dictionary, models.language}) {
        if (!QFileInfo::exists(path))
            return Error::device(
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
    if (decoder->ps) {
        for (const auto &[word, phones] : Pronunciation::appNameEntries())
            ps_add_word(decoder->ps, word.constData(), phones.constData(), FALSE);
    }
    // The general model's search is named here (ps_get_search leaks in this version).
    if (!decoder->ps || ps_set_lm_file(decoder->ps, dictationSearch, language.constData()) < 0 ||
        !decoder->useSearch(dictationSearch))
        return Error::device(
            u"The speech model in %1 could not be loaded."_s.arg(QFileInfo(models.acoustic).path()));
    decoder->beam = cmd_ln_float_r(decoder->config, "-beam");
    decoder->phoneBeam = cmd_ln_float_r(decoder->config, "-pbeam");
    decoder->wordBeam = cmd_ln_float_r(decoder->config, "-wbeam");

    return std::unique_ptr<SpeechRecogniser>(new SpeechRecogniser(std::move(decoder)));
}

Result<QStringList> SpeechRecogniser::expectCommands(const QStringList &phrases)
{
    Decoder &d = *m_decoder;
    const QString key = phrases.join(u'\n');
    if (key == d.grammarKey && d.useSearch(commandSearch)) {
        d.commands = true;
        return d.leftOut;
    }

    Pronunciation::Grammar grammar =
        Pronunciation::grammar(phrases, [&d](const QString &word) { return lookup(d.ps, word); });
    if (grammar.phraseOfSpoken.isEmpty())
        return Error::device(u"None of the command phrases can be listened for."_s);

    // The grammar's search is replaced below, and pocketsphinx frees a replaced search even when it
    // is the current one.
    d.useSearch(dictationSearch);
    d.commands = false;
    d.grammarKey.clear();
    qsizetype added = 0;
    for (auto word = grammar.newWords.cbegin(); word != grammar.newWords.cend(); ++word) {
        // Only the last addition rebuilds the searches over the grown dictionary.
        const bool last = ++added == grammar.newWords.size();
        if (ps_add_word(d.ps, word.key().toUtf8().constData(), word.value().toLatin1().constData(), last) < 0)
            return Error::device(u"The word \"%1\" could not be added to the dictionary."_s.arg(word.key()));
    }

    cmd_ln_set_float_r(d.config, "-beam", grammarBeam);
    cmd_ln_set_float_r(d.config, "-pbeam", grammarBeam);
    cmd_ln_set_float_r(d.config, "-wbeam", grammarWordBeam);
    const int built = buildGrammar(d.ps, grammar.jsgf());
    cmd_ln_set_float_r(d.config, "-beam", d.beam);
    cmd_ln_set_float_r(d.config, "-pbeam", d.phoneBeam);
    cmd_ln_set_float_r(d.config, "-wbeam", d.wordBeam);
    if (built < 0 || !d.useSearch(commandSearch))
        return Error::device(u"The grammar of the command phrases could not be built."_s);

    d.grammarKey = key;
    d.phrases = phrases;
    d.leftOut = grammar.leftOut;
    d.phraseOfSpoken = std::move(grammar.phraseOfSpoken);
    d.commands = true;
    return d.leftOut;
}

void SpeechRecogniser::expectDictation()
{
    m_decoder->useSearch(dictationSearch);
    m_decoder->commands = false;
}

Result<SpeechRecogniser::Heard> SpeechRecogniser::recognise(std::span<const qint16> samples)
{
    Decoder &d = *m_decoder;
    if (d.inUtterance) {
        ps_end_utt(d.ps);
        d.inUtterance = false;
    }
    if (ps_start_utt(d.ps) < 0)
        return Error::device(u"The recogniser could not start listening."_s);
    const int decoded = ps_process_raw(d.ps, samples.data(), samples.size(), FALSE, TRUE);
    ps_end_utt(d.ps);
    if (decoded < 0)
        return Error::device(u"The recogniser could not decode the sound."_s);
    return heardSoFar(samples);
}

void SpeechRecogniser::begin()
{
    Decoder &d = *m_decoder;
    if (d.inUtterance)
        ps_end_utt(d.ps);
    d.inUtterance = ps_start_utt(d.ps) >= 0;
    d.spoke = false;
    d.utterance.clear();
}

SpeechRecogniser::Progress SpeechRecogniser::feed(std::span<const qint16> samples)
{
    Decoder &d = *m_decoder;
    if (!d.inUtterance)
        return Progress::Ended;
    if (ps_process_raw(d.ps, samples.data(), samples.size(), FALSE, FALSE) < 0)
        return Progress::Ended;
    d.utterance.append(QList<qint16>(samples.begin(), samples.end()));
    const bool inSpeech = ps_get_in_speech(d.ps);
    if (!d.spoke && !inSpeech) {
        if (d.utterance.size() > leadIn)
            d.utterance.remove(0, d.utterance.size() - leadIn);
        return Progress::Waiting;
    }
    d.spoke = true;
    return inSpeech && d.utterance.size() < longestUtterance ? Progress::Speaking : Progress::Ended;
}

Result<SpeechRecogniser::Heard> SpeechRecogniser::finish()
{
    Decoder &d = *m_decoder;
    if (!d.inUtterance)
        return Error::device(u"The recogniser was not listening."_s);
    ps_end_utt(d.ps);
    d.inUtterance = false;
    const Samples utterance = std::exchange(d.utterance, {});
    return heardSoFar(utterance);
}

Result<SpeechRecogniser::Heard> SpeechRecogniser::heardSoFar(std::span<const qint16> utterance)
{
    Decoder &d = *m_decoder;
    const QString hypothesis = d.hypothesis();
    if (!d.commands)
        return Heard{hypothesis};
    if (const auto phrase = d.phraseOfSpoken.constFind(hypothesis); phrase != d.phraseOfSpoken.cend())
        return Heard{d.phrases.at(*phrase), *phrase};

    // No phrase fits: a second pass with the general model tells what was said instead.
    d.useSearch(dictationSearch);
    QString words;
    if (ps_start_utt(d.ps) >= 0) {
        const bool decoded = ps_process_raw(d.ps, utterance.data(), utterance.size(), FALSE, TRUE) >= 0;
        ps_end_utt(d.ps);
        if (decoded)
            words = d.hypothesis();
    }
    d.useSearch(commandSearch);
    return Heard{words};
}
