#pragma once

#include "StudyRun.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class CardSpeaker;
class DeckStore;
class ProgressStore;
class QJSEngine;
class QQmlEngine;

// Makes the study run for a deck when its screen opens, on the root's store and speaker.
class StudyLauncher : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    StudyLauncher(DeckStore &store, ProgressStore &progress, CardSpeaker &speaker, QObject *parent = nullptr);

    // The root's launcher.
    static StudyLauncher *create(QQmlEngine *, QJSEngine *engine);

    // A new run over a copy of the store's deck of that id (the first, should ids repeat); null
    // when the store has no such deck. The caller owns it (in QML, the engine does).
    Q_INVOKABLE StudyRun *open(const QString &deckId);

private:
    DeckStore &m_store;
    ProgressStore &m_progress;
    CardSpeaker &m_speaker;
};
