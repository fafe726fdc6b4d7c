#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class VoiceQuizEngine;

// The nonstop voice quiz as the window shows it: whether one plays (or is paused), its deck and
// card, and its stop. UI thread only.
class VoiceQuizStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QString deckName READ deckName NOTIFY changed)
    Q_PROPERTY(QString card READ card NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    // The bar lays out by the direction of the deck's name.
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)

public:
    explicit VoiceQuizStatus(VoiceQuizEngine &engine, QObject *parent = nullptr);

    // The root's status.
    static VoiceQuizStatus *create(QQmlEngine *, QJSEngine *engine);

    bool active() const;
    QString deckName() const;
    QString card() const; // "Card 3 of 20"
    bool paused() const;
    bool rightToLeft() const { return deckName().isRightToLeft(); }

    Q_INVOKABLE void stop();

Q_SIGNALS:
    void changed();

private:
    VoiceQuizEngine &m_engine;
};
