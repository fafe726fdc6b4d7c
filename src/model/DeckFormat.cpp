/*
 * Decodes texts that start with U+FEFF and words the places named in messages.
 */
#include "DeckFormat.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace DeckFormat {

QString fromUtf8KeepingLeadingFeff(QByteArrayView bytes)
{
    // Without ConvertInitialBom the decoder would drop the U+FEFF too.
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom).decode(bytes);
}

QString Place::text() const
{
    if (deck < 0)
        return u"the document"_s;
    QString deckText = u"deck %1"_s.arg(deck + 1);
    if (deckIdKnown)
        deckText += u" (\u201c%1\u201d)"_s.arg(deckId);
    if (card < 0)
        return deckText;
    // The number goes in first, so a "%1" within the deck id stays as it is.
    return u"card %1 of %2"_s.arg(card + 1).arg(deckText);
}

} // namespace DeckFormat
