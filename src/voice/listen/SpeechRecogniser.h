#pragma once

#include "Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>

// Offline recognition of one utterance at a time with pocketsphinx and its US English model.
// Commands are heard against a grammar of the given phrases, since the general model never hears
// the app's name; anything else (an answer) is heard with the general model. Sound is 16 kHz mono
// 16-bit samples. One instance per thread: the decoder is not shared.
class SpeechRecogniser
{
public:
    static constexpr int sampleRate = 16000;
    using Samples = QList<qint16>;

    // The model files: acoustic model folder, pronunciation dictionary, general language model.
    struct Models
    {
        QString acoustic;
        QString dictionary;
        QString language;
        // The files of the installed pocketsphinx-en-us package.
        static Models installed();
    };

    // What an utterance was heard as. While listening for commands, `phrase` is the index of the
    // phrase heard and `text` that phrase as given; when the grammar matched none, `phrase` is -1
    // and `text` holds what the general model made of the sound (empty for silence).
    struct Heard
    {
        QString text;
        qsizetype phrase = -1;
    };

    enum class Progress
    {
        Waiting, // no speech yet
        Speaking,
        Ended // speech was followed by silence: call finish()
    };

    // Loads the models (a few hundred milliseconds).
    static Result<std::unique_ptr<SpeechRecogniser>> create(const Models &models = Models::installed());
    ~SpeechRecogniser();
    SpeechRecogniser(const SpeechRecogniser &) = delete;
    SpeechRecogniser &operator=(const SpeechRecogniser &) = delete;

    // Listens for one of `phrases` from now on. Words missing from the dictionary get a
    // pronunciation from spelling rules; words without a Latin letter or digit are not spoken. The
    // result lists the phrases left out: nothing of them could be spoken, or they sound the same as
    // another phrase. Fails when no phrase is left.
    Result<QStringList> expectCommands(const QStringList &phrases);
    // Listens for any words from now on.
    void expectDictation();

    // One whole utterance.
    Result<Heard> recognise(std::span<const qint16> samples);

    // One utterance as it arrives: begin(), feed() until it reports Ended (or the sound stops),
    // then finish().
    void begin();
    Progress feed(std::span<const qint16> samples);
    Result<Heard> finish();

private:
    struct Decoder;
    explicit SpeechRecogniser(std::unique_ptr<Decoder> decoder);
    Result<Heard> heardSoFar(std::span<const qint16> utterance);

    std::unique_ptr<Decoder> m_decoder;
};
