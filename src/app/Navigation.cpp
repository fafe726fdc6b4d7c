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

Navigation::Navigation(DeckStore &store, const StudyLauncher &study, const QuizLauncher &quiz,
                       QObject *parent)
    : QObject(parent), m_store(store), m_study(study), m_quiz(quiz)
{
    connect(&m_store, &DeckStore::decksChanged, this, &Navigation::openAwaitedDeck);
    connect(&m_store, &DeckStore::loadingChanged, this, &Navigation::openAwaitedDeck);
}

Navigation *Navigation::create(QQmlEngine *, QJSEngine *engine)
{
    return RootInstance::of<Navigation>(engine);
}

Navigation::Screen Navigation::screen() const
{
    if (m_screens.empty())
        return Screen::Home;
    return std::holds_alternative<std::unique_ptr<StudyRun>>(m_screens.back().run) ? Screen::Study
                                                                                   : Screen::Quiz;
}

void Navigation::openStudy(int position)
{
    if (position < 0 || position >= m_store.decks().size())
        return;
    const Deck &deck = m_store.decks().at(position);
    setNotice({});
    std::unique_ptr<StudyRun> run = m_study.open(deck);
    StudyRun *shown = run.get();
    m_screens.push_back({deck, std::move(run)});
    Q_EMIT studyOpened(shown, QuizBuilder::canQuiz(deck));
    Q_EMIT screenChanged();
}

// The offer was made for the deck shown at `position`; a reload since may have removed it, and
// moved another deck into its place.
void Navigation::openQuiz(int position, const QString &deckId)
{
    const QList<Deck> &decks = m_store.decks();
    if (position < 0 || position >= decks.size() || decks.at(position).id != deckId) {
        setNotice(deckGoneNotice);
        return;
    }
    pushQuiz(decks.at(position));
}

bool Navigation::canQuiz(int position) const
{
    return position >= 0 && position < m_store.decks().size() &&
           QuizBuilder::canQuiz(m_store.decks().at(position));
}

void Navigation::openPracticeTest()
{
    if (screen() == Screen::Study)
        pushQuiz(m_screens.back().deck);
}

void Navigation::pushQuiz(Deck deck)
{
    setNotice({});
    std::unique_ptr<QuizRun> run = m_quiz.open(deck);
    QuizRun *shown = run.get();
    m_screens.push_back({std::move(deck), std::move(run)});
    Q_EMIT quizOpened(shown);
    Q_EMIT screenChanged();
}

void Navigation::back()
{
    if (m_screens.empty())
        return;
    OpenScreen closing = std::move(m_screens.back());
    m_screens.pop_back();
    // At once, not when the screen is deleted: from here on the run starts nothing.
    std::visit([](const auto &run) { run->closed(); }, closing.run);
    setNotice({});
    Q_EMIT screenClosed();
    Q_EMIT screenChanged();
    // The stack view posted the screen's deletion as it popped it: the screen goes before the run
    // it binds to.
    std::visit([](auto &run) { run.release()->deleteLater(); }, closing.run);
}

void Navigation::leave()
{
    if (screen() == Screen::Quiz && std::get<std::unique_ptr<QuizRun>>(m_screens.back().run)->inProgress())
        Q_EMIT leaveAsked();
    else
        back();
}

void Navigation::studyDeck(const QString &deckId)
{
    awaitDeck({Screen::Study, deckId});
}

void Navigation::quizDeck(const QString &deckId)
{
    awaitDeck({Screen::Quiz, deckId});
}

void Navigation::awaitDeck(AwaitedDeck awaited)
{
    m_awaitedDeck = std::move(awaited);
    openAwaitedDeck();
}

// The command line names its deck before the first load has published the decks: each list the
// store publishes is searched, and only the end of the load without the deck gives up.
void Navigation::openAwaitedDeck()
{
    if (!m_awaitedDeck)
        return;
    const QList<Deck> &decks = m_store.decks();
    const auto found = std::find_if(decks.cbegin(), decks.cend(),
                                    [&](const Deck &deck) { return deck.id == m_awaitedDeck->deckId; });
    if (found != decks.cend()) {
        const Screen screen = m_awaitedDeck->screen;
        m_awaitedDeck.reset();
        if (screen == Screen::Study)
            openStudy(int(found - decks.cbegin()));
        else
            pushQuiz(*found);
    } else if (!m_store.loading()) {
        const QString deckId = m_awaitedDeck->deckId;
        m_awaitedDeck.reset();
        Q_EMIT deckNotFound(u"There is no deck \u201c%1\u201d in the deck document."_s.arg(deckId));
    }
}

void Navigation::setNotice(const QString &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged();
}

void Navigation::setSheet(Sheet sheet)
{
    if (m_sheet == sheet)
        return;
    m_sheet = sheet;
    Q_EMIT sheetChanged();
}
