#pragma once

#include "Records.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What one side of a study card shows: which picture or video, how large the picture may be, and
// how the text is set, by its length.
class CardFaceLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Its enumerations only")

public:
    enum class TextStyle
    {
        Large,  // up to 120 characters: title 2, semibold
        Medium, // 121 to 320: body, semibold
        Small,  // longer: subheadline, medium
    };
    Q_ENUM(TextStyle)

    enum class MediaKind
    {
        None,
        Picture,
        Video,
    };
    Q_ENUM(MediaKind)

    struct Media
    {
        MediaKind kind = MediaKind::None;
        QString address;
        friend bool operator==(const Media &, const Media &) = default;
    };

    using QObject::QObject;

    // The back shows its own picture, else the front's; the front its video when the address
    // parses, else its picture.
    static Media media(const Card &card, bool flipped);
    static TextStyle textStyle(const QString &text);
    // Longer texts scroll inside the card.
    static bool scrolls(const QString &text);
    // Texts of several lines are set flush left, others centred.
    static bool flushLeft(const QString &text);
    // A picture beside a short text may be taller.
    static int pictureMaxHeight(const QString &text);
};
