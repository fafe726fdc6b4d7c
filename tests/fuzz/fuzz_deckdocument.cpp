#include "DeckDocument.h"

#include <cstdint>
#include <cstdlib>

// Any input either reads or fails with a description, whatever reads survives a write and a
// second read unchanged, and looking for warnings changes nothing that is read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    QStringList warnings;
    const Result<DeckFile> checked = DeckDocument::read(input, &warnings);
    const Result<DeckFile> first = DeckDocument::read(input);
    if (checked.ok() != first.ok() || (first && checked->decks != first->decks))
        std::abort();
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
