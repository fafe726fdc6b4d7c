#include "TutorAnswer.h"

#include <cstdint>

// Any reply from the relay gives a text to show.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    static_cast<void>(TutorAnswer::of(reply));
    return 0;
}
