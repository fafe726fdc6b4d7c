/*
 * Carries a finished side of a card to QML as a plain value. CardSide::of fills it in one go and
 * StudyRun returns it for the current card and the one behind. Its properties are constant, so a
 * change reaches the screen as a whole new value.
 */
#pragma once

#include "CardFaceLayout.h"
#include "Records.h"

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Everything one shown side of a study card draws: its text and how it is set, its picture or
// video, and the hint under it.
class CardSide
{
    Q_GADGET
    QML_VALUE_TYPE(cardSide)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QString hint MEMBER hint CONSTANT)
    Q_PROPERTY(bool hasPicture READ hasPicture CONSTANT)
    Q_PROPERTY(bool hasVideo READ hasVideo CONSTANT)
    Q_PROPERTY(QString mediaAddress MEMBER mediaAddress CONSTANT)
    Q_PROPERTY(CardFaceLayout::TextStyle textStyle MEMBER textStyle CONSTANT)
    Q_PROPERTY(bool scrolls MEMBER scrolls CONSTANT)
    Q_PROPERTY(bool flushLeft MEMBER flushLeft CONSTANT)
    Q_PROPERTY(int pictureMaxHeight MEMBER pictureMaxHeight CONSTANT)

public:
    static CardSide of(const Card &card, bool flipped);

    // mediaKind has no property of its own: QML sees it through these two flags, which are never
    // both true and are both false for None.
    bool hasPicture() const { return mediaKind == CardFaceLayout::MediaKind::Picture; }
    bool hasVideo() const { return mediaKind == CardFaceLayout::MediaKind::Video; }

    // The defaults make up the side StudyRun returns when there is no card.
    QString text;
    QString hint;
    CardFaceLayout::MediaKind mediaKind = CardFaceLayout::MediaKind::None;
    QString mediaAddress;
    CardFaceLayout::TextStyle textStyle = CardFaceLayout::TextStyle::Large;
    bool scrolls = false;
    bool flushLeft = false;
    int pictureMaxHeight = 360;

    friend bool operator==(const CardSide &, const CardSide &) = default;
};
