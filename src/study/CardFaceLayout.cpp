#include "CardFaceLayout.h"

#include <QUrl>

CardFaceLayout::Media CardFaceLayout::media(const Card &card, bool flipped)
{
    if (flipped) {
        if (const auto &picture = card.backImage ? card.backImage : card.image)
            return {MediaKind::Picture, *picture};
        return {};
    }
    if (card.video && QUrl(*card.video, QUrl::StrictMode).isValid() && !card.video->trimmed().isEmpty())
        return {MediaKind::Video, *card.video};
    if (card.image)
        return {MediaKind::Picture, *card.image};
    return {};
}

CardFaceLayout::TextStyle CardFaceLayout::textStyle(const QString &text)
{
    if (text.size() <= 120)
        return TextStyle::Large;
    return text.size() <= 320 ? TextStyle::Medium : TextStyle::Small;
}

bool CardFaceLayout::scrolls(const QString &text)
{
    return text.size() > 300;
}

bool CardFaceLayout::flushLeft(const QString &text)
{
    return text.contains(u'\n');
}

int CardFaceLayout::pictureMaxHeight(const QString &text)
{
    return text.size() < 90 ? 360 : 180;
}
