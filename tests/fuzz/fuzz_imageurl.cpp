/*
 * Reads arbitrary bytes as UTF-8 text, normalizes it as a picture address against a fixed set of
 * service hosts, and aborts on an empty result.
 */
#include "ImageURL.h"

#include <cstdint>
#include <cstdlib>

// Any text either is no picture address or normalizes to a non-empty address.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Static, so it is built once and shared by the inputs that follow.
    static const ImageServices services{
        u"google.test"_qs,
        u"wikipedia.test"_qs,
        u"wikimedia.test"_qs,
        u"https://commons.wikimedia.test/wiki/Special:FilePath/"_qs,
        u"upload.wikimedia.test"_qs,
        u"dropbox.test"_qs,
        u"drive.test"_qs,
        u"https://drive.test/uc?export=view&id="_qs,
        u"imgur.test"_qs,
        u"https://i.imgur.test/"_qs,
        u"giphy.test"_qs,
        u"https://media.giphy.test/media/"_qs,
        u"https://proxy.test/"_qs,
    };
    // The data has no terminating null, so its size must go along.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> normalized = ImageURL::normalize(text, services);
    if (normalized && normalized->isEmpty())
        std::abort();
    return 0;
}
