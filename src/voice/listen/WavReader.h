#pragma once

#include "Error.h"
#include "SpeechRecogniser.h"

#include <QByteArray>
#include <QString>
#include <span>

// Recordings as the recogniser hears them: RIFF WAV files of 16-bit PCM at any rate, mono or
// stereo, read as 16 kHz mono samples. Errors say what about the file cannot be read.
namespace WavReader {

using Samples = SpeechRecogniser::Samples;

// The recording in the file at `path`; errors name the file.
Result<Samples> read(const QString &path);
// The recording in a WAV file's bytes.
Result<Samples> decode(const QByteArray &bytes);
// Band-limited conversion of mono samples to 16 kHz.
Samples resample(std::span<const qint16> samples, int fromRate);

} // namespace WavReader
