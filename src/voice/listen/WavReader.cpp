/*
 * Turns the bytes of a WAV file into 16 kHz mono samples. read() loads the whole file and passes
 * it to decode(), which walks the RIFF chunks, remembers the channels and rate of the format chunk
 * and stops at the first sound chunk after it. That sound is mixed down to mono there and goes
 * through resample() when its rate differs. The functions share no state, so each call stands
 * alone.
 */
#include "WavReader.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace WavReader {

namespace {

constexpr int sampleRate = SpeechRecogniser::sampleRate;

// The casts to quint8 matter where char is signed: a byte of 0x80 or more would otherwise extend
// its sign over the high byte.
quint16 le16(const char *p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

quint32 le32(const char *p)
{
    return quint32(le16(p)) | quint32(le16(p + 2)) << 16;
}

} // namespace

Result<Samples> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error::storage(u"Couldn't open the recording %1: %2"_s.arg(path, file.errorString()));
    Result<Samples> samples = decode(file.readAll());
    if (!samples)
        return samples.error().prefixed(u"Couldn't read the recording %1: "_s.arg(path));
    return samples;
}

Result<Samples> decode(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Error::document(u"it is not a WAV file (no RIFF WAVE header)."_s);

    bool haveFormat = false;
    int channels = 0;
    int rate = 0;
    // Each chunk is a 4-byte id, a 4-byte length and a body. The condition keeps the id and length
    // readable and size - body from going negative.
    for (qsizetype at = 12; at + 8 <= size;) {
        const QByteArrayView id(data + at, 4);
        const qsizetype length = le32(data + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            constexpr quint16 pcm = 1;
            constexpr quint16 extensible = 0xFFFE;
            if (length < 16 || body + 16 > size)
                return Error::document(u"its header is cut short."_s);
            quint16 format = le16(data + body);
            // An extensible header holds the real format code in the first two bytes of its
            // subformat, at offset 24. One too short for that keeps 0xFFFE and is refused as not
            // PCM.
            if (format == extensible && length >= 26 && body + 26 <= size)
                format = le16(data + body + 24);
            channels = le16(data + body + 2);
            rate = int(le32(data + body + 4));
            const int bits = le16(data + body + 14);
            if (format != pcm)
                return Error::document(
                    u"its sound is not PCM (format %1); only 16-bit PCM is read."_s.arg(format));
            if (bits != 16)
                return Error::document(u"it has %1-bit samples; only 16-bit PCM is read."_s.arg(bits));
            if (channels < 1 || channels > 2)
                return Error::document(u"it has %1 channels; only mono and stereo are read."_s.arg(channels));
            // A rate too large for int turns negative in the conversion above and is refused here
            // as well.
            if (rate < 4000 || rate > 384000)
                return Error::document(u"its sample rate of %1 Hz is not a sound recording's."_s.arg(rate));
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return Error::document(u"its sound comes before its format."_s);
            // Streaming writers leave the length at its largest: the sound runs to the file's end.
            const qsizetype frameBytes = 2 * channels;
            // The division drops an incomplete last frame: 7 bytes of stereo, at 4 bytes a frame,
            // give 1 frame.
            const qsizetype frames = std::min(length, size - body) / frameBytes;
            if (frames == 0)
                return Error::document(u"it holds no sound."_s);
            Samples mono(frames);
            for (qsizetype i = 0; i < frames; ++i) {
                const char *frame = data + body + i * frameBytes;
                const int left = qint16(le16(frame));
                // The sum is made in int, so two samples of 32767 add up to 65534 and halve back
                // into range.
                mono[i] = channels == 1 ? qint16(left) : qint16((left + qint16(le16(frame + 2))) / 2);
            }
            return rate == sampleRate ? mono : resample(mono, rate);
        }
        // Chunk bodies are padded to an even length: one of 5 bytes takes up 6.
        at = body + length + (length & 1);
    }
    return Error::document(haveFormat ? u"it holds no sound."_s : u"its header is cut short."_s);
}

// Needs a positive fromRate, which decode() ensures by its range check. The output length is
// rounded down, so a very short input can give no samples.
Samples resample(std::span<const qint16> samples, int fromRate)
{
    if (fromRate == sampleRate || samples.empty())
        return Samples(samples.begin(), samples.end());
    // Output sample n lies at input position n * down / up.
    const int common = std::gcd(fromRate, sampleRate);
    // For 44100 Hz the common divisor is 100, so up is 160 and down is 441: 441 samples become
    // 160.
    const qint64 up = sampleRate / common;
    const qint64 down = fromRate / common;
    // Windowed sinc, cut off at the lower of the two Nyquist frequencies.
    const double cutoff = std::min(1.0, double(up) / double(down));
    constexpr double zeroCrossings = 16;
    const double halfWidth = zeroCrossings / cutoff;
    const int reach = int(std::ceil(halfWidth));
    // A sinc under a Hann window that falls to zero at halfWidth. The factor cutoff keeps the
    // weights adding up to about 1, so loudness is kept when the filter widens.
    const auto kernel = [&](double x) {
        if (std::abs(x) >= halfWidth)
            return 0.0;
        const double arg = M_PI * cutoff * x;
        const double sinc = arg == 0 ? 1.0 : std::sin(arg) / arg;
        return cutoff * sinc * (0.5 + 0.5 * std::cos(M_PI * x / halfWidth));
    };
    // One row of weights per fractional position when there are few of them.
    constexpr qint64 mostPhases = 4096;
    const qsizetype taps = 2 * reach;
    std::vector<double> table;
    // 44100 Hz needs 160 rows of 90 weights. 44101 Hz shares no divisor with 16000, so up is 16000
    // and each weight is computed when used.
    if (up <= mostPhases) {
        table.resize(size_t(up * taps));
        for (qint64 phase = 0; phase < up; ++phase) {
            for (int j = -reach + 1; j <= reach; ++j)
                table[size_t(phase * taps + j + reach - 1)] = kernel(double(phase) / double(up) - j);
        }
    }

    const qint64 inputs = qint64(samples.size());
    const qint64 outputs = inputs * up / down;
    Samples result(outputs);
    for (qint64 n = 0; n < outputs; ++n) {
        // The input position split into whole samples and a remainder in units of 1/up: at 44100
        // Hz, n = 2 gives 882 / 160, so base 5 and phase 82.
        const qint64 base = n * down / up;
        const qint64 phase = n * down % up;
        double sum = 0;
        for (int j = -reach + 1; j <= reach; ++j) {
            const qint64 k = base + j;
            // Positions beyond either end count as silence.
            if (k < 0 || k >= inputs)
                continue;
            const double weight = table.empty() ? kernel(double(phase) / double(up) - j)
                                                : table[size_t(phase * taps + j + reach - 1)];
            sum += weight * samples[size_t(k)];
        }
        // The filter can overshoot near full scale; without the clamp such a peak would wrap to
        // the opposite sign.
        result[n] = qint16(std::clamp(std::lround(sum), -32768L, 32767L));
    }
    return result;
}

} // namespace WavReader
