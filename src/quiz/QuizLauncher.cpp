#include "QuizLauncher.h"

#include "DeckStore.h"
#include "QuizBuilder.h"
#include "QuizRun.h"
#include "RootInstance.h"

#include <QJSEngine>
QuizLauncher::QuizLauncher(DeckStore &store, const QuizRun::Services &services,
                           std::function<std::unique_ptr<GapTimer>()> makeTimer,
                           std::function<QRandomGenerator()> makeRandom, QObject *parent)
    : QObject(parent), m_store(store), m_services(services), m_makeTimer(std::move(makeTimer)),
      m_makeRandom(std::move(makeRandom))
{}

QuizLauncher *QuizLauncher::create(QQmlEngine *, QJSEngine *engine)
{
    return RootInstance::of<QuizLauncher>(engine);
}

QuizRun *QuizLauncher::open(const QString &deckId)
{
    const Deck *deck = m_store.deck(deckId);
    if (!deck)
        return nullptr;
    auto *run = new QuizRun(*deck, m_services, m_makeTimer(), m_makeRandom());
    QJSEngine::setObjectOwnership(run, QJSEngine::JavaScriptOwnership);
    return run;
}

bool QuizLauncher::canQuiz(const QString &deckId) const
{
    const Deck *deck = m_store.deck(deckId);
    return deck && QuizBuilder::canQuiz(*deck);
}
