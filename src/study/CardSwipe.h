#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// The swipe on the top study card: when a drag moves the card, where it goes, and what its release
// decides. Distances in points, in window coordinates.
class CardSwipe : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class Outcome
    {
        Ignored,    // nothing moved: no verdict, no spring
        SpringBack, // back to rest
        Got,
        Missed,
    };
    Q_ENUM(Outcome)

    static constexpr qreal minimumDistance = 14;
    static constexpr qreal edgeDeadZone = 24;       // a drag starting this near the left edge is the system's
    static constexpr qreal gradeDistance = 110;     // beyond this the release grades
    static constexpr qreal predictedDistance = 275; // or when the flick would carry it this far
    static constexpr qreal verticalFollow = 0.25;
    // How far a released flick would still travel per point/second of speed: a decelerating flick
    // covers v² / 2a; with the deceleration Qt Quick's flickables use by default (about 1500
    // points/s²) that is v · (v / 3000), so a 1000 points/s release carries about a third of its
    // speed in points further.
    static constexpr qreal flickDeceleration = 1500;

    using QObject::QObject;

    // The card's offset for a drag now at `translation` that started at `start`, given the offset
    // it has now: unchanged when the drag starts in the edge's dead zone, or, before the card
    // moved, is too short or mostly vertical; once moving, it follows in any direction and any
    // distance.
    Q_INVOKABLE static QSizeF follow(QPointF start, QPointF translation, QSizeF current);
    // Where a flick released at `translation` with horizontal `velocity` (points/s) would end.
    Q_INVOKABLE static qreal predictedEnd(qreal translation, qreal velocity);
    // What a release decides, from the card's offset and the predicted end of the drag.
    Q_INVOKABLE static CardSwipe::Outcome release(QSizeF offset, qreal predicted);
    // The share of the grading distance covered, 0 to 1: stamps and the card behind follow it.
    Q_INVOKABLE static qreal progress(QSizeF offset);
};
