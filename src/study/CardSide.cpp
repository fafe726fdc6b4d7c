/*
 * Gathers all that one side of a card needs into a single value: the text is taken once from the
 * chosen side, and CardFaceLayout derives the setting, scrolling and picture height from that same
 * string.
 */
#include "CardSide.h"

using namespace Qt::StringLiterals;

CardSide CardSide::of(const Card &card, bool flipped)
{
    const QString text = (flipped ? card.back : card.front).toString();
    const CardFaceLayout::Media media = CardFaceLayout::media(card, flipped);
    return CardSide{
        .text = text,
        .hint = flipped ? u"answer · swipe → got it · ← missed"_s
                        : u"click to flip · swipe to grade · hold to skip"_s,
        .mediaKind = media.kind,
        .mediaAddress = media.address,
        .textStyle = CardFaceLayout::textStyle(text),
        .scrolls = CardFaceLayout::scrolls(text),
        .flushLeft = CardFaceLayout::flushLeft(text),
        .pictureMaxHeight = CardFaceLayout::pictureMaxHeight(text),
    };
}
