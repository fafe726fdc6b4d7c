#include "StudyLauncher.h"

#include "DeckStore.h"
#include "RootInstance.h"
#include "StudyRun.h"

#include <QJSEngine>

StudyLauncher::StudyLauncher(DeckStore &store, ProgressStore &progress, CardSpeaker &speaker, QObject *parent)
    : QObject(parent), m_store(store), m_progress(progress), m_speaker(speaker)
{}

StudyLauncher *StudyLauncher::create(QQmlEngine *, QJSEngine *engine)
{
    return RootInstance::of<StudyLauncher>(engine);
}

StudyRun *StudyLauncher::open(const QString &deckId)
{
    const Deck *deck = m_store.deck(deckId);
    if (!deck)
        return nullptr;
    auto *run = new StudyRun(*deck, m_progress, m_speaker);
    QJSEngine::setObjectOwnership(run, QJSEngine::JavaScriptOwnership);
    return run;
}
