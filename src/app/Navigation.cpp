#include "Navigation.h"

#include "DeckStore.h"
#include "QuizBuilder.h"
#include "QuizLauncher.h"
#include "QuizRun.h"
#include "RootInstance.h"
#include "StudyLauncher.h"
#include "StudyRun.h"

#include <QJSEngine>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A run handed to the screen that shows it: the QML engine deletes it once that screen is gone.
template<typename Run> Run *forScreen(std::unique_ptr<Run> run)
{
    QJSEngine::setObjectOwnership(run.get(), QJSEngine::JavaScriptOwnership);
    return run.release();
}

} // namespace

Navigation::Navigation(DeckStore &store, const StudyLauncher &study, const QuizLauncher &quiz,
                       QObject *parent)
    : QObject(parent), m_store(store), m_study(study), m_quiz(quiz)
{
    connect(&m_store, &DeckStore::decksChanged, this, &Navigation::quizAwaitedDeck);
    connect(&m_store, &DeckStore::loadingChanged, this, &Navigation::quizAwaitedDeck);
}

Navigation *Navigation::create(QQmlEngine *, QJSEngine *engine)
{
    return RootInstance::of<Navigation>(engine);
}

void Navigation::openStudy(int position)
{
    if (position < 0 || position >= m_store.decks().size())
        return;
    const Deck &deck = m_store.decks().at(position);
    m_screens.append({Screen::Study, deck});
    Q_EMIT studyOpened(forScreen(m_study.open(deck)), QuizBuilder::canQuiz(deck));
    Q_EMIT screenChanged();
}

void Navigation::openQuiz(int position)
{
    if (position >= 0 && position < m_store.decks().size())
        pushQuiz(m_store.decks().at(position));
}

bool Navigation::canQuiz(int position) const
{
    return position >= 0 && position < m_store.decks().size() &&
           QuizBuilder::canQuiz(m_store.decks().at(position));
}

void Navigation::openPracticeTest()
{
    if (screen() == Screen::Study)
        pushQuiz(m_screens.constLast().deck);
}

void Navigation::pushQuiz(Deck deck)
{
    m_screens.append({Screen::Quiz, deck});
    Q_EMIT quizOpened(forScreen(m_quiz.open(deck)));
    Q_EMIT screenChanged();
}

void Navigation::back()
{
    if (m_screens.isEmpty())
        return;
    m_screens.removeLast();
    Q_EMIT screenClosed();
    Q_EMIT screenChanged();
}

void Navigation::quizDeck(const QString &deckId)
{
    m_awaitedQuizDeck = deckId;
    quizAwaitedDeck();
}

// The command line names its deck before the first load has published the decks: each list the
// store publishes is searched, and only the end of the load without the deck gives up.
void Navigation::quizAwaitedDeck()
{
    if (!m_awaitedQuizDeck)
        return;
    const QList<Deck> &decks = m_store.decks();
    const auto found = std::find_if(decks.cbegin(), decks.cend(),
                                    [&](const Deck &deck) { return deck.id == *m_awaitedQuizDeck; });
    if (found != decks.cend()) {
        m_awaitedQuizDeck.reset();
        pushQuiz(*found);
    } else if (!m_store.loading()) {
        const QString deckId = *m_awaitedQuizDeck;
        m_awaitedQuizDeck.reset();
        Q_EMIT deckNotFound(u"There is no deck \u201c%1\u201d in the deck document."_s.arg(deckId));
    }
}

void Navigation::setSheet(Sheet sheet)
{
    if (m_sheet == sheet)
        return;
    m_sheet = sheet;
    Q_EMIT sheetChanged();
}
