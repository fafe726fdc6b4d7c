/*
 * Chooses a card face's media and text presentation. Except for the line feed test, the text rules
 * compare a grapheme count, taken afresh on each call, with fixed limits.
 */
#include "CardFaceLayout.h"

#include "CardMedia.h"

#include <QTextBoundaryFinder>

namespace {

// Characters as a reader counts them: an emoji, a flag or a letter with its accents is one.
qsizetype characters(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // At the end the finder returns -1, so empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

CardFaceLayout::Media CardFaceLayout::media(const Card &card, bool flipped)
{
    if (flipped) {
        // The back falls back to the front's picture and never plays video.
        if (const auto &picture = card.backImage ? card.backImage : card.image)
            return {MediaKind::Picture, picture->toString()};
        return {};
    }
    if (CardMedia::frontPlaysVideo(card))
        return {MediaKind::Video, card.video->toString()};
    if (card.image)
        return {MediaKind::Picture, card.image->toString()};
    return {};
}

CardFaceLayout::TextStyle CardFaceLayout::textStyle(const QString &text)
{
    const qsizetype count = characters(text);
    // 120 is still Large, 121 to 320 Medium, 321 Small.
    if (count <= 120)
        return TextStyle::Large;
    return count <= 320 ? TextStyle::Medium : TextStyle::Small;
}

bool CardFaceLayout::scrolls(const QString &text)
{
    // Text of 301 to 320 characters scrolls although its style is still Medium.
    return characters(text) > 300;
}

bool CardFaceLayout::flushLeft(const QString &text)
{
    return text.contains(u'\n');
}

int CardFaceLayout::pictureMaxHeight(const QString &text)
{
    return characters(text) < 90 ? 360 : 180;
}
