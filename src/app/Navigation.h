#pragma once

#include "QuizRun.h"
#include "Records.h"
#include "StudyRun.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class DeckStore;
class QJSEngine;
class QQmlEngine;
class QuizLauncher;
class StudyLauncher;

// Which screens are pushed over the home screen and which sheet is open. Screens open on a deck
// by its place in the store's decks, as the home grid shows them, so decks that share an id each
// open as themselves. The window's stack view follows the signals; every decision is made here.
// Each screen's run belongs to it here: popping the screen closes the run at once and deletes it.
class Navigation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY screenChanged)
    Q_PROPERTY(Sheet sheet READ sheet NOTIFY sheetChanged)
    // Why the last request opened nothing; empty once a screen opens or closes.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)

public:
    enum class Screen
    {
        Home,
        Study,
        Quiz,
    };
    Q_ENUM(Screen)

    enum class Sheet
    {
        None,
        Editor,
        Import,
        Settings,
    };
    Q_ENUM(Sheet)

    static inline const QString deckGoneNotice =
        QStringLiteral("That deck is no longer in the deck document: the last refresh removed it.");

    Navigation(DeckStore &store, const StudyLauncher &study, const QuizLauncher &quiz,
               QObject *parent = nullptr);

    // The root's navigation.
    static Navigation *create(QQmlEngine *, QJSEngine *engine);

    Screen screen() const;
    bool canGoBack() const { return !m_screens.empty(); }
    Sheet sheet() const { return m_sheet; }
    const QString &notice() const { return m_notice; }

    // Pushes the study screen over the store's deck at `position`; nothing for a position the
    // store does not have.
    Q_INVOKABLE void openStudy(int position);
    // Pushes the quiz over the store's deck at `position`, as long as it is still the deck of
    // `deckId` that was offered there; otherwise the notice says that the deck is gone.
    Q_INVOKABLE void openQuiz(int position, const QString &deckId);
    // Whether the store's deck at `position` can be quizzed (its tile's menu offers the quiz).
    Q_INVOKABLE bool canQuiz(int position) const;
    // Pushes the quiz over the deck of the study screen on top.
    Q_INVOKABLE void openPracticeTest();
    // Pops the screen on top, closing its run; nothing on the home screen.
    Q_INVOKABLE void back();
    // Back, by a key or the back button: a test with answers and questions still to come asks
    // first (leaveAsked), since popping it ends it.
    Q_INVOKABLE void leave();

    // Push the study screen, or the quiz, over the first deck of that id once the store has it,
    // the study screen as the deck's tile opens it; deckNotFound when the store ends its load
    // without such a deck. A later call replaces one still waiting.
    void studyDeck(const QString &deckId);
    void quizDeck(const QString &deckId);

    Q_INVOKABLE void showEditor() { setSheet(Sheet::Editor); }
    Q_INVOKABLE void showImport() { setSheet(Sheet::Import); }
    Q_INVOKABLE void showSettings() { setSheet(Sheet::Settings); }
    Q_INVOKABLE void closeSheet() { setSheet(Sheet::None); }

Q_SIGNALS:
    // A screen was pushed on a new run over its deck. The run stays the navigation's: it is closed
    // as its screen is popped, and deleted after the screen, once the event loop deletes that.
    void studyOpened(StudyRun *run, bool canPracticeTest);
    void quizOpened(QuizRun *run);
    // The screen on top was popped.
    void screenClosed();
    // The test on top would end: the window asks whether to leave it, and backs if so.
    void leaveAsked();
    void screenChanged();
    void sheetChanged();
    void noticeChanged();
    // The command line named a deck the document does not have.
    void deckNotFound(const QString &message);

private:
    struct OpenScreen
    {
        Deck deck;
        std::variant<std::unique_ptr<StudyRun>, std::unique_ptr<QuizRun>> run;
    };

    // A screen asked for by its deck's id before the store may have that deck.
    struct AwaitedDeck
    {
        Screen screen;
        QString deckId;
    };

    // By value: the practice test's deck lives in the list that the push grows.
    void pushQuiz(Deck deck);
    void awaitDeck(AwaitedDeck awaited);
    void openAwaitedDeck();
    void setSheet(Sheet sheet);
    void setNotice(const QString &notice);

    DeckStore &m_store;
    const StudyLauncher &m_study;
    const QuizLauncher &m_quiz;
    // Each with a copy of its deck: a reload that reorders the decks leaves it in place.
    std::vector<OpenScreen> m_screens;
    Sheet m_sheet = Sheet::None;
    QString m_notice;
    std::optional<AwaitedDeck> m_awaitedDeck;
};
