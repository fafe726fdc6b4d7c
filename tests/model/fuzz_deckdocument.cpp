#include "DeckDocument.h"

#include <cstdint>
#include <cstdlib>

// Any input either reads or fails with a description, and whatever reads survives a write and a
// second read unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Result<DeckFile> first = DeckDocument::read(QByteArrayView(data, qsizetype(size)));
    if (!first) {
        if (first.error().description().isEmpty())
            std::abort();
        return 0;
    }
    const QByteArray written = DeckDocument::write(first.value());
    const Result<DeckFile> again = DeckDocument::read(written);
    if (!again || again->decks != first->decks || DeckDocument::write(again.value()) != written)
        std::abort();
    return 0;
}
