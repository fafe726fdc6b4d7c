#include "Pronunciation.h"

#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

// Deck names, one a line, make a grammar whose phrases are all heard or left out, and whose JSGF
// text holds only the words said, so no deck name reaches its syntax.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList phrases =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(u'\n');
    const Pronunciation::Dictionary dictionary = [](const QString &word) {
        return word == u"deck"_s ? u"D EH K"_s : QString();
    };
    const Pronunciation::Grammar grammar = Pronunciation::grammar(phrases, dictionary);
    for (const qsizetype index : grammar.phraseOfSpoken) {
        if (index < 0 || index >= phrases.size())
            std::abort();
    }
    const QByteArray jsgf = grammar.jsgf();
    const QByteArray head = "public <command> = ";
    const QByteArray alternatives = jsgf.mid(jsgf.indexOf(head) + head.size()).chopped(3);
    for (const char c : alternatives) {
        if (QByteArrayView(";<>=()*+[]{}/\\\"#").contains(c))
            std::abort();
    }
    return 0;
}
