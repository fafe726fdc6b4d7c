#include "DelimitedText.h"

#include <cstdint>
#include <cstdlib>

// Any bytes give cards with both sides or an error with a description, in time and memory
// linear in their length.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Result<ImportedSet> set = DelimitedText::read(bytes);
    if (!set && set.error().description().isEmpty())
        std::abort();
    if (set) {
        for (const Card &card : set->cards) {
            if (card.front.isEmpty() || card.back.isEmpty())
                std::abort();
        }
    }
    return 0;
}
