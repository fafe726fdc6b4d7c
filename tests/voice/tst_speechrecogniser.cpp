/*
 * Tests speech recognition from sound to text, using recordings that flite and espeak-ng make on
 * the spot. A recording is read into samples and given to one shared recogniser, which listens for
 * the command phrases or for free speech, whichever was asked for last; a test therefore has to
 * choose before it hears anything. WAV files put together byte by byte check rate conversion and
 * the messages for unreadable input. The last tests go through the request and signal interface,
 * which decodes on another thread, so they wait in the event loop for its reports.
 */
#include "Pronunciation.h"
#include "QuilletShortcuts.h"
#include "RecognisedUtterances.h"
#include "SpeechRecogniser.h"
#include "WavReader.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The synthetic voices the recordings are made with: flite's default (8 kHz) and its US female
// voice (16 kHz), espeak-ng's default English and its US English (both 22.05 kHz).
enum class Voice
{
    Flite,
    FliteSlt,
    Espeak,
    EspeakUs
};

// Every shortcut phrase written out for the app's name and three decks.
QStringList commandPhrases(const QStringList &decks = {u"Planets"_s, u"French Verbs"_s, u"World Capitals"_s})
{
    // A phrase's position in this list is the number the recogniser reports for it, so tests
    // compare that number with the index here.
    return QuilletShortcuts::commandPhrases(decks);
}

// Builds a file with the plain 44-byte header and `sound` behind it. Nothing is checked, which
// lets the tests write formats the reader must refuse. Format 1 is PCM and 3 is floating point.
QByteArray wavFile(quint16 format, quint16 channels, quint32 rate, quint16 bits, const QByteArray &sound)
{
    // WAV numbers are little-endian whatever the machine's own order, so they are written through
    // qToLittleEndian and not copied from memory.
    const auto le16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    // Bytes per frame, one sample for each channel: 2 channels of 16 bits make 4, and at 16000 Hz
    // the byte rate is 64000.
    const quint16 block = quint16(channels * bits / 8);
    // The RIFF size leaves out the first 8 bytes of the file, so it is 44 - 8 = 36 plus the sound.
    // The 16 is the length of the fmt fields.
    return "RIFF" + le32(quint32(36 + sound.size())) + "WAVE" + "fmt " + le32(16) + le16(format) +
           le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits) + "data" +
           le32(quint32(sound.size())) + sound;
}

// A tone as 16-bit little-endian samples, the same in every channel. The peak of 10000 stays well
// below the limit of 32767. A fraction of a frame is dropped: half a second at 44101 Hz gives
// 22050 frames.
QByteArray sine(double hertz, int rate, double seconds, int channels = 1)
{
    QByteArray sound;
    const int frames = int(rate * seconds);
    for (int i = 0; i < frames; ++i) {
        const auto sample = qint16(std::lround(10000 * std::sin(2 * M_PI * hertz * i / rate)));
        for (int c = 0; c < channels; ++c) {
            char bytes[2];
            qToLittleEndian(sample, bytes);
            sound.append(bytes, 2);
        }
    }
    return sound;
}

// Zero crossings per second and the root mean square, away from the edges.
std::pair<double, double> measure(const SpeechRecogniser::Samples &samples)
{
    // A tenth is left out at each end, where rate conversion has silence on one side of the tone
    // and the level is not steady. The samples must not be empty, or the divisions below are by
    // zero.
    const qsizetype from = samples.size() / 10;
    const qsizetype to = samples.size() - from;
    int crossings = 0;
    double energy = 0;
    for (qsizetype i = from; i < to; ++i) {
        energy += double(samples[i]) * samples[i];
        // Zero counts as positive, so a wave that passes exactly through 0 is counted once and not
        // twice.
        if (i > from && (samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    }
    const double seconds = double(to - from) / SpeechRecogniser::sampleRate;
    // A tone crosses zero twice in each cycle, so half the crossings per second is its frequency
    // in hertz: 2000 crossings a second mean 1000 Hz.
    return {crossings / seconds / 2, std::sqrt(energy / double(to - from))};
}

} // namespace

// The recogniser is made once in initTestCase and shared. It keeps the grammar or the free mode of
// the last call, so each test that listens through it sets its own first and does not depend on
// the order of the tests.
class TestSpeechRecogniser : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<SpeechRecogniser> m_recogniser;
    // Gives each recording its own file name, since some tests need several at the same time. The
    // files stay until the temporary folder is removed with the object.
    int m_recordings = 0;

    // Speaks `text` into a new WAV file; empty when the synthesiser failed.
    QString record(Voice voice, const QString &text)
    {
        const QString path = m_folder.filePath(u"speech-%1.wav"_s.arg(++m_recordings));
        QString program = u"flite"_s;
        QStringList arguments;
        // The plain voices are chosen by giving no voice option. For espeak-ng the file name has
        // to follow -w directly, with the text last.
        switch (voice) {
        case Voice::Flite:
            arguments = {u"-t"_s, text, u"-o"_s, path};
            break;
        case Voice::FliteSlt:
            arguments = {u"-voice"_s, u"slt"_s, u"-t"_s, text, u"-o"_s, path};
            break;
        case Voice::Espeak:
            program = u"espeak-ng"_s;
            arguments = {u"-w"_s, path, text};
            break;
        case Voice::EspeakUs:
            program = u"espeak-ng"_s;
            arguments = {u"-v"_s, u"en-us"_s, u"-w"_s, path, text};
            break;
        }
        QProcess synthesiser;
        synthesiser.start(program, arguments);
        // Covers a program that can't be started or takes over a minute, a crash, and an error
        // exit. Blocking is fine here, as the synthesiser needs nothing from this process.
        if (!synthesiser.waitForFinished(60000) || synthesiser.exitStatus() != QProcess::NormalExit ||
            synthesiser.exitCode() != 0)
            return {};
        return path;
    }

    // Returns the path, or an empty string when the file can't be opened or is written only in
    // part.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // Errors are returned as the heard text, so a failing comparison prints their cause. An empty
    // path from record() also ends up here, as "unreadable".
    SpeechRecogniser::Heard hear(const QString &path)
    {
        const auto samples = WavReader::read(path);
        if (!samples)
            return {u"unreadable: "_s + samples.error().description()};
        const auto heard = m_recogniser->recognise(samples.value());
        return heard ? heard.value() : SpeechRecogniser::Heard{u"failed: "_s + heard.error().description()};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        auto recogniser = SpeechRecogniser::create();
        // The message may be evaluated even when the check passes, so error() is only asked of a
        // result that failed.
        QVERIFY2(recogniser, recogniser ? "" : qPrintable(recogniser.error().description()));
        m_recogniser = std::move(recogniser).value();
    }

    // Each voice says every phrase; the grammar holds them all at once. A phrase is heard as itself
    // or, when the grammar finds none, as no phrase, but never as another phrase.
    void everyCommandPhraseInEachVoice_data()
    {
        QTest::addColumn<Voice>("voice");
        // The number of phrases that must be recognised for the row to pass. Three voices have to
        // get all of them right.
        QTest::addColumn<int>("leastHeard");
        const int all = int(commandPhrases().size());
        QTest::newRow("flite") << Voice::Flite << all;
        QTest::newRow("flite slt") << Voice::FliteSlt << all;
        QTest::newRow("espeak-ng en-us") << Voice::EspeakUs << all;
        // espeak-ng's default British voice is heard far less well by the US model.
        QTest::newRow("espeak-ng") << Voice::Espeak << 12;
    }

    void everyCommandPhraseInEachVoice()
    {
        QFETCH(Voice, voice);
        QFETCH(int, leastHeard);
        const QStringList phrases = commandPhrases();
        const auto grammar = m_recogniser->expectCommands(phrases);
        QVERIFY(grammar);
        // The value is the list of phrases the grammar had to leave out; none may be missing here.
        QCOMPARE(grammar.value(), QStringList());
        QStringList missed;
        for (qsizetype i = 0; i < phrases.size(); ++i) {
            const QString path = record(voice, phrases.at(i));
            QVERIFY(!path.isEmpty());
            const SpeechRecogniser::Heard heard = hear(path);
            if (heard.phrase == i) {
                QCOMPARE(heard.text, phrases.at(i));
                continue;
            }
            // -1 stands for "no phrase". Any other number here is a different command from the one
            // spoken, and fails at once, however many phrases are heard correctly.
            QVERIFY2(heard.phrase == -1, qPrintable(phrases.at(i) + u" heard as "_s + heard.text));
            missed.append(u"%1 (heard \"%2\")"_s.arg(phrases.at(i), heard.text));
        }
        // Printed on success too, so a voice that gets worse but stays above its least number can
        // be noticed.
        qInfo("%s: %d of %d phrases heard. %s", QTest::currentDataTag(), int(phrases.size() - missed.size()),
              int(phrases.size()), qPrintable(missed.join(u"; "_s)));
        QVERIFY2(phrases.size() - missed.size() >= leastHeard, qPrintable(missed.join(u"; "_s)));
    }

    // Deck names as users type them: words the dictionary lacks, markup and punctuation that must
    // not reach the grammar's syntax, accents, numbers.
    void deckNames_data()
    {
        QTest::addColumn<QString>("deck");
        QTest::addColumn<QString>("said");
        QTest::newRow("plain") << u"Planets"_s << u"quiz me on planets in quillet"_s;
        QTest::newRow("words not in the dictionary")
            << u"Hiragana Exoplanets"_s << u"quiz me on hiragana exoplanets in quillet"_s;
        // The voice is given single letters because the abbreviation is expected to be listened
        // for letter by letter.
        QTest::newRow("an abbreviation") << u"JLPT Kanji"_s << u"quiz me on J L P T kanji in quillet"_s;
        // The symbols are not spoken, yet the recognised text must come back with all of them, as
        // deckNames() compares it with the name as typed.
        QTest::newRow("grammar syntax") << u"<Verbs>; | {irregular} = \"public\" *"_s
                                        << u"quiz me on verbs irregular public in quillet"_s;
        QTest::newRow("ampersand") << u"Rock & Roll"_s << u"quiz me on rock and roll in quillet"_s;
        QTest::newRow("accents and a number")
            << u"Pokémon Générations 151"_s
            << u"quiz me on pokemon generations one hundred fifty one in quillet"_s;
    }

    // Numbers are said digit by digit or as a whole, never with the letters or apostrophes next to them.
    void spokenWords_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("inner apostrophe") << u"Rock'n'Roll"_s << QStringList{u"rock'n'roll"_s};
        // A long number is read digit by digit, here seven times "one", and the apostrophe after
        // it does not stay with the "n".
        QTest::newRow("long number, apostrophe")
            << u"Rock1111111'n"_s
            << (QStringList{u"rock"_s} + QStringList(7, u"one"_s) + QStringList{u"n"_s});
        // The apostrophe divides the number: 1 gives "one", and 23, short enough to be read as a
        // whole, gives "twenty three".
        QTest::newRow("apostrophe in a number")
            << u"1'23"_s << QStringList{u"one"_s, u"twenty"_s, u"three"_s};
        QTest::newRow("number after an apostrophe") << u"rock'7"_s << QStringList{u"rock"_s, u"seven"_s};
    }

    void spokenWords()
    {
        QFETCH(QString, phrase);
        QFETCH(QStringList, words);
        QCOMPARE(Pronunciation::spokenWords(phrase), words);
    }

    void deckNames()
    {
        QFETCH(QString, deck);
        QFETCH(QString, said);
        // A second deck is in the grammar too, so the name has to be told from another one and the
        // reported number has to be right.
        const QStringList phrases = commandPhrases({u"World Capitals"_s, deck});
        const auto grammar = m_recogniser->expectCommands(phrases);
        QVERIFY2(grammar, grammar ? "" : qPrintable(grammar.error().description()));
        QCOMPARE(grammar.value(), QStringList());
        // Written the way the user typed the name, which can differ a lot from `said`, the words
        // the voice speaks.
        const QString expected = u"Quiz me on %1 in Quillet"_s.arg(deck);
        const SpeechRecogniser::Heard heard = hear(record(Voice::FliteSlt, said));
        QCOMPARE(heard.text, expected);
        QCOMPARE(heard.phrase, phrases.indexOf(expected));
    }

    // Phrases that cannot be told apart by ear, or hold nothing to say, are left out and named.
    void phrasesLeftOut()
    {
        // Phrases 0 and 1 differ only in a name that gives no words to listen for, and 2 and 3
        // only in a capital letter; both phrases of such a pair are left out. Phrase 4 has nothing
        // to say at all. Phrases 5 and 6 are the same text, so there is nothing to confuse: they
        // stay, and the first number, 5, is reported.
        const QStringList phrases{u"Quiz me on 日本語 in Quillet"_s,
                                  u"Quiz me on 中文 in Quillet"_s,
                                  u"Quiz me on Planets in Quillet"_s,
                                  u"Quiz me on planets in Quillet"_s,
                                  u"한국어"_s,
                                  u"Stop the quiz in Quillet"_s,
                                  u"Stop the quiz in Quillet"_s};
        const auto grammar = m_recogniser->expectCommands(phrases);
        QVERIFY(grammar);
        QCOMPARE(grammar.value(),
                 (QStringList{phrases.at(0), phrases.at(1), phrases.at(2), phrases.at(3), phrases.at(4)}));
        const SpeechRecogniser::Heard heard = hear(record(Voice::Flite, u"stop the quiz in quillet"_s));
        QCOMPARE(heard.text, phrases.at(5));
        QCOMPARE(heard.phrase, 5);

        // When no phrase is left the call fails and does not return a list. An empty list of
        // phrases fails as well.
        const auto nothing = m_recogniser->expectCommands({u"日本語"_s, u"!!"_s});
        QVERIFY(!nothing);
        QCOMPARE(nothing.error().description(), u"None of the command phrases can be listened for."_s);
        QVERIFY(!m_recogniser->expectCommands({}));
    }

    // Answers are heard with the general model; with the grammar, what is no command is heard as
    // no phrase, with the general model's words for it.
    void answers_data()
    {
        QTest::addColumn<Voice>("voice");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("asCommand");
        QTest::addColumn<QString>("heard");
        QTest::newRow("Paris") << Voice::FliteSlt << u"Paris"_s << false << u"paris"_s;
        QTest::newRow("Jupiter") << Voice::Flite << u"Jupiter"_s << false << u"jupiter"_s;
        QTest::newRow("several words")
            << Voice::Flite << u"the French revolution"_s << false << u"the french revolution"_s;
        QTest::newRow("espeak-ng") << Voice::Espeak << u"photosynthesis"_s << false << u"photosynthesis"_s;
        // Empty text means no voice is used: answers() writes a silent file instead.
        QTest::newRow("silence as a command") << Voice::Flite << QString() << true << QString();
    }

    void answers()
    {
        QFETCH(Voice, voice);
        QFETCH(QString, said);
        QFETCH(bool, asCommand);
        QFETCH(QString, heard);
        if (asCommand)
            QVERIFY(m_recogniser->expectCommands(commandPhrases()));
        else
            m_recogniser->expectDictation();
        // 32000 zero bytes are 16000 samples of 16 bits, one second of silence at 16000 Hz.
        const QString path = said.isEmpty()
                                 ? writeFile(u"silence.wav"_s, wavFile(1, 1, 16000, 16, QByteArray(32000, 0)))
                                 : record(voice, said);
        const SpeechRecogniser::Heard result = hear(path);
        // Free speech comes back as the model's lower-case words, while a command comes back as
        // the phrase was written in the list.
        QCOMPARE(result.text, heard);
        QCOMPARE(result.phrase, -1);
    }

    // The same speech at other rates and in stereo is heard the same.
    void recordingFormats()
    {
        QVERIFY(m_recogniser->expectCommands(commandPhrases()));
        const auto mono = WavReader::read(record(Voice::FliteSlt, u"drill me on french verbs in quillet"_s));
        QVERIFY(mono);
        QByteArray stereo;
        for (qint16 sample : mono.value()) {
            char bytes[2];
            qToLittleEndian(sample, bytes);
            // Each sample is written twice, for left and right, so mixing the channels down gives
            // the same speech again.
            stereo.append(bytes, 2).append(bytes, 2);
        }
        const auto heard =
            m_recogniser->recognise(WavReader::decode(wavFile(1, 2, 16000, 16, stereo)).value());
        QVERIFY(heard);
        QCOMPARE(heard->text, u"Drill me on French Verbs in Quillet"_s);
    }

    // Rate conversion keeps what lies below 8 kHz and removes what lies above, instead of folding it
    // down into the speech band.
    void resampling_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("hertz");
        QTest::addColumn<bool>("kept");
        QTest::newRow("8 kHz up") << 8000 << 1000.0 << true;
        QTest::newRow("22.05 kHz down") << 22050 << 3000.0 << true;
        // Sampled at 16 kHz, a 10 kHz tone would turn up at 16 - 10 = 6 kHz, in the middle of
        // speech, unless it is filtered out first.
        QTest::newRow("44.1 kHz, above the band") << 44100 << 10000.0 << false;
        QTest::newRow("48 kHz down") << 48000 << 440.0 << true;
        // 44101 and 16000 have no common factor, so the conversion can't fall back on a small
        // ratio of whole numbers.
        QTest::newRow("an odd rate") << 44101 << 2000.0 << true;
    }

    void resampling()
    {
        QFETCH(int, rate);
        QFETCH(double, hertz);
        QFETCH(bool, kept);
        const auto samples = WavReader::decode(wavFile(1, 1, quint32(rate), 16, sine(hertz, rate, 0.5)));
        QVERIFY(samples);
        // The input frames times the ratio of the rates. For 44101 Hz that is 22050 * 16000 /
        // 44101, about 7999.8, so a difference of one sample is allowed for rounding.
        const double expectedSize = std::floor(rate * 0.5) * SpeechRecogniser::sampleRate / rate;
        QVERIFY(std::abs(double(samples->size()) - expectedSize) <= 1);
        const auto [frequency, level] = measure(samples.value());
        // The root mean square of a sine is its peak divided by the square root of 2, here about
        // 7071. A kept tone may be off by 2 percent, about 141; a removed one must stay below 1
        // percent, about 71.
        const double fullLevel = 10000 / std::sqrt(2.0);
        if (kept) {
            // The level alone would not show a tone that came out at the wrong pitch, as it does
            // when the rates are mixed up.
            QVERIFY2(std::abs(frequency - hertz) < hertz * 0.01, qPrintable(QString::number(frequency)));
            QVERIFY2(std::abs(level - fullLevel) < fullLevel * 0.02, qPrintable(QString::number(level)));
        } else {
            QVERIFY2(level < fullLevel * 0.01, qPrintable(QString::number(level)));
        }
    }

    void unreadableRecordings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray speech = sine(440, 16000, 0.1);
        // The valid file that two rows below cut short: 44 bytes of header, then 1600 samples in
        // 3200 bytes.
        const QByteArray good = wavFile(1, 1, 16000, 16, speech);
        QTest::newRow("not RIFF") << QByteArray("ID3\x03 not a wave at all") << u"it is not a WAV file"_s;
        QTest::newRow("empty") << QByteArray() << u"it is not a WAV file"_s;
        QTest::newRow("8-bit") << wavFile(1, 1, 16000, 8, QByteArray(1600, '\x80')) << u"8-bit samples"_s;
        QTest::newRow("float") << wavFile(3, 1, 16000, 32, QByteArray(6400, 0)) << u"not PCM (format 3)"_s;
        QTest::newRow("six channels") << wavFile(1, 6, 16000, 16, QByteArray(19200, 0)) << u"6 channels"_s;
        // The fmt fields fill bytes 20 to 35, so 30 bytes end in the middle of them.
        QTest::newRow("header cut short") << good.first(30) << u"header is cut short"_s;
        // Exactly the header is left. It still announces 3200 bytes of sound, but none follow.
        QTest::newRow("no sound") << good.first(44) << u"holds no sound"_s;
        QTest::newRow("zero rate") << wavFile(1, 1, 0, 16, speech) << u"sample rate of 0 Hz"_s;
    }

    void unreadableRecordings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const auto samples = WavReader::decode(bytes);
        QVERIFY(!samples);
        // Only the part of the message that tells the cause is compared, so its other wording can
        // change.
        QVERIFY2(samples.error().description().contains(reason), qPrintable(samples.error().description()));
    }

    // One utterance per request from the recordings in turn, heard on the decoding thread and
    // reported on this one; a bad recording fails its own request only.
    void recordingsOneByOne()
    {
        const QString command = record(Voice::Flite, u"nonstop quiz on world capitals using quillet"_s);
        const QString answer = record(Voice::FliteSlt, u"Paris"_s);
        const QString bad = writeFile(u"bad.wav"_s, "not a recording");
        const QString missing = m_folder.filePath(u"missing.wav"_s);
        RecognisedUtterances source({command, bad, answer, missing});
        QStringList reports;
        // With `this` as the context the report is delivered in the test's thread, which the
        // comparison checks; the decoding thread must not touch `reports` itself.
        connect(&source, &UtteranceSource::heard, this, [&](const QString &text) {
            QCOMPARE(QThread::currentThread(), thread());
            reports.append(u"heard "_s + text);
        });
        connect(&source, &UtteranceSource::failed, this,
                [&](const QString &message) { reports.append(u"failed "_s + message); });
        connect(&source, &UtteranceSource::ended, this, [&] { reports.append(u"ended"_s); });
        // Makes one request and waits for its one report. next() has to return before anything is
        // reported, so a caller is never called back from inside its own request. A failed check
        // only leaves this lambda, not the test.
        const auto ask = [&](UtteranceSource::Expect expect) {
            const qsizetype before = reports.size();
            source.next(expect, commandPhrases());
            QVERIFY(reports.size() == before);
            QTRY_COMPARE_WITH_TIMEOUT(reports.size(), before + 1, 30000);
        };
        ask(UtteranceSource::Expect::Command);
        ask(UtteranceSource::Expect::Command);
        ask(UtteranceSource::Expect::Answer);
        ask(UtteranceSource::Expect::Answer);
        // The fifth request finds the four recordings used up and gets "ended". The bad and the
        // missing one each took a request of their own, and the ones after them still worked.
        ask(UtteranceSource::Expect::Command);
        QCOMPARE(reports.size(), 5);
        QCOMPARE(reports.at(0), u"heard Nonstop quiz on World Capitals using Quillet"_s);
        QCOMPARE(
            reports.at(1),
            u"failed Couldn't read the recording %1: it is not a WAV file (no RIFF WAVE header)."_s.arg(bad));
        QCOMPARE(reports.at(2), u"heard paris"_s);
        // What follows the colon is the reason for not opening the file, which is left out of the
        // comparison.
        QVERIFY2(reports.at(3).startsWith(u"failed Couldn't open the recording %1: "_s.arg(missing)),
                 qPrintable(reports.at(3)));
        QCOMPARE(reports.at(4), u"ended"_s);
    }

    // A request asked again before its answer came is answered once, for the newer request.
    void newerRequestReplacesUnanswered()
    {
        RecognisedUtterances source({record(Voice::Flite, u"stop the quiz in quillet"_s),
                                     record(Voice::Flite, u"end the quiz in quillet"_s)});
        QSignalSpy heard(&source, &UtteranceSource::heard);
        QSignalSpy ended(&source, &UtteranceSource::ended);
        source.next(UtteranceSource::Expect::Command, commandPhrases());
        // Made before the event loop runs, so the first request can't have been reported yet. It
        // has still used up its recording: the answer that arrives is "End the quiz", from the
        // second file.
        source.next(UtteranceSource::Expect::Command, commandPhrases());
        QVERIFY(heard.wait(30000));
        // With both recordings gone, this request ends the source. Waiting for that also gives a
        // late report of the first request time to show up in the count below.
        source.next(UtteranceSource::Expect::Command, commandPhrases());
        QVERIFY(ended.wait(30000));
        QCOMPARE(heard.size(), 1);
        QCOMPARE(heard.at(0).at(0).toString(), u"End the quiz in Quillet"_s);
    }

    void failuresAsReports()
    {
        // Starts from the installed models and changes one path, so only the acoustic model is
        // missing.
        SpeechRecogniser::Models models = SpeechRecogniser::Models::installed();
        models.acoustic = m_folder.filePath(u"no-such-model"_s);
        RecognisedUtterances withoutModel(QStringList{record(Voice::Flite, u"Paris"_s)}, models);
        QSignalSpy modelFailed(&withoutModel, &UtteranceSource::failed);
        // The source can be made without its model; the failure is reported for the first request.
        withoutModel.next(UtteranceSource::Expect::Answer, {});
        QVERIFY(modelFailed.wait(30000));
        QCOMPARE(modelFailed.at(0).at(0).toString(),
                 u"The speech model is missing (%1): install the pocketsphinx-en-us package."_s.arg(
                     models.acoustic));

        // A default QAudioDevice is a null one and stands for having no microphone.
        RecognisedUtterances withoutMicrophone{QAudioDevice()};
        QSignalSpy micFailed(&withoutMicrophone, &UtteranceSource::failed);
        withoutMicrophone.next(UtteranceSource::Expect::Command, commandPhrases());
        // Even an error that could be known at once is not reported from inside next(), but later,
        // through the event loop.
        QVERIFY(micFailed.isEmpty());
        QVERIFY(micFailed.wait(30000));
        QCOMPARE(micFailed.at(0).at(0).toString(), u"No microphone was found."_s);
    }

    // A microphone of the sound server's that hears whatever plays into a sink of this test's own
    // (Qt lists no monitor source as an input, and other tests speak into the session's sink):
    // a recording played there is heard as speech, and the silence after it ends the utterance.
    void microphone()
    {
        // The process id keeps two runs on the same sound server from using each other's devices.
        const QString name = u"quillet_test_microphone_%1"_s.arg(QCoreApplication::applicationPid());
        const QString sink = u"quillet_test_speaker_%1"_s.arg(QCoreApplication::applicationPid());
        QStringList modules;
        // Runs on every way out of the test, also after a skip or a failed check, so no module
        // stays loaded. It is declared before the source and the player, and so acts after both
        // are destroyed.
        const auto unload = qScopeGuard([&] {
            for (const QString &module : std::as_const(modules))
                QProcess::execute(u"pactl"_s, {u"unload-module"_s, module});
        });
        for (const QStringList &arguments : {QStringList{u"module-null-sink"_s, u"sink_name="_s + sink},
                                             QStringList{u"module-remap-source"_s, u"source_name="_s + name,
                                                         u"master="_s + sink + u".monitor"_s}}) {
            QProcess pactl;
            pactl.start(u"pactl"_s, QStringList{u"load-module"_s} + arguments);
            if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0)
                QSKIP("needs the sound server of scripts/headless-session");
            // pactl prints the number of the module it loaded, which unloading needs. Prepending
            // makes the last one loaded go first, so the microphone is removed before the sink it
            // listens to.
            modules.prepend(QString::fromUtf8(pactl.readAllStandardOutput()).trimmed());
        }
        QAudioDevice input;
        // The new source shows up in Qt's list some time after pactl returns, so the list is read
        // again until it is there. The lambda also stores the device in `input`.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
                const auto found = std::find_if(inputs.begin(), inputs.end(), [&](const QAudioDevice &d) {
                    return d.id() == name.toUtf8();
                });
                input = found == inputs.end() ? QAudioDevice() : *found;
                return !input.isNull();
            }(),
            10000);

        const auto speech =
            WavReader::read(record(Voice::FliteSlt, u"ask me a planets question in quillet"_s));
        QVERIFY(speech);
        // A second of silence first, so nothing is lost while the microphone opens.
        QByteArray sound(2 * SpeechRecogniser::sampleRate, 0);
        for (qint16 sample : speech.value()) {
            char bytes[2];
            qToLittleEndian(sample, bytes);
            sound.append(bytes, 2);
        }
        const QString played =
            writeFile(u"microphone.wav"_s, wavFile(1, 1, SpeechRecogniser::sampleRate, 16, sound));
        RecognisedUtterances source(input);
        QSignalSpy heard(&source, &UtteranceSource::heard);
        QSignalSpy failed(&source, &UtteranceSource::failed);
        // Listening is requested before playback starts, so the whole recording falls within the
        // utterance.
        source.next(UtteranceSource::Expect::Command, commandPhrases());
        QProcess player;
        player.start(u"paplay"_s, {u"--device="_s + sink, played});
        QVERIFY(heard.wait(30000));
        QCOMPARE(heard.at(0).at(0).toString(), u"Ask me a Planets question in Quillet"_s);
        QVERIFY(failed.isEmpty());
        // waitForFinished returns false for a process that has already ended, hence the look at
        // its state first. Playback must be over before the sink is unloaded.
        QVERIFY(player.state() == QProcess::NotRunning || player.waitForFinished(30000));
    }
};

// Runs without a display, on a QCoreApplication whose event loop delivers the reports from the
// decoding thread.
QTEST_GUILESS_MAIN(TestSpeechRecogniser)
#include "tst_speechrecogniser.moc"
