#include "WavReader.h"

#include <cstdint>
#include <cstdlib>

// Any bytes either decode or fail with a description.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Result<WavReader::Samples> samples = WavReader::decode(bytes);
    if (!samples && samples.error().description().isEmpty())
        std::abort();
    return 0;
}
