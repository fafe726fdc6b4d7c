#pragma once

#include "AppCore.h"
#include "CardSpeaker.h"
#include "DeckStore.h"
#include "QuizLauncher.h"
#include "StudyLauncher.h"
#include "TestSetup.h"

#include <QCoro/QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <vector>

// One screen of the app loaded offscreen on a core of its own: the test backends on a temporary
// folder, the core's objects handed to a QML engine, and a window of the app's default size that
// the screen fills.
class ScreenHarness
{
public:
    // The decks come from `deckSource`; `adjust` changes the setup before the core is made.
    explicit ScreenHarness(const QUrl &deckSource, const std::function<void(AppCore::Setup &)> &adjust = {})
        : m_core(setup(m_home, deckSource, adjust))
    {
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_core.provideTo(m_engine);
        m_window.resize(520, 860);
        m_window.show();
    }

    AppCore &core() { return m_core; }
    QQuickWindow &window() { return m_window; }

    // Ready for a screen: the decks loaded, read-aloud off (screens are driven silent), and the
    // window on screen.
    bool start()
    {
        m_core.cardSpeaker().setEnabled(false);
        QCoro::waitFor(m_core.store().load());
        return QTest::qWaitForWindowExposed(&m_window);
    }

    // The study or quiz screen on a new run over the store's first deck of that id, filling the
    // window with the keyboard focus; null, with the reason in `errors`, when there is no such deck
    // or the screen does not load. The run lasts as long as the harness.
    StudyRun *openStudy(const QString &deckId, QString *errors)
    {
        return open(m_core.studyLauncher(), deckId, QStringLiteral("qrc:/qt/qml/Quillet/Study/StudyView.qml"),
                    errors);
    }
    QuizRun *openQuiz(const QString &deckId, QString *errors)
    {
        return open(m_core.quizLauncher(), deckId, QStringLiteral("qrc:/qt/qml/Quillet/Quiz/QuizView.qml"),
                    errors);
    }

    // A screen that takes no run (a sheet) from the QML file at `view`, filling the window with
    // the keyboard focus; null, with the reason in `errors`, when it does not load. It lasts as
    // long as the harness, or until closeView.
    QQuickItem *openView(const QString &view, QString *errors)
    {
        QQmlComponent component(&m_engine, QUrl(view));
        auto *screen = qobject_cast<QQuickItem *>(component.create());
        if (!screen) {
            *errors = component.errorString();
            return nullptr;
        }
        place(screen);
        return screen;
    }
    // Takes a screen off the window and deletes it, as closing its sheet does.
    static void closeView(QQuickItem *screen) { delete screen; }

private:
    void place(QQuickItem *screen)
    {
        screen->setParent(&m_window);
        screen->setParentItem(m_window.contentItem());
        screen->setSize(m_window.size());
        screen->forceActiveFocus();
    }

    static AppCore::Setup setup(const QTemporaryDir &home, const QUrl &deckSource,
                                const std::function<void(AppCore::Setup &)> &adjust)
    {
        AppCore::Setup result = testSetup(home.path(), deckSource);
        if (adjust)
            adjust(result);
        return result;
    }

    template<typename Launcher>
    auto open(const Launcher &launcher, const QString &deckId, const QString &view, QString *errors)
        -> decltype(launcher.open(Deck()).get())
    {
        const Deck *deck = m_core.store().deck(deckId);
        if (!deck) {
            *errors = QStringLiteral("no deck ") + deckId;
            return nullptr;
        }
        auto run = launcher.open(*deck);
        QQmlComponent component(&m_engine, QUrl(view));
        auto *screen = qobject_cast<QQuickItem *>(
            component.createWithInitialProperties({{QStringLiteral("run"), QVariant::fromValue(run.get())}}));
        if (!screen) {
            *errors = component.errorString();
            return nullptr;
        }
        place(screen);
        auto *shown = run.get();
        m_runs.push_back(std::move(run));
        return shown;
    }

    QTemporaryDir m_home;
    // Cache and progress writes still running on the pool finish before their folder goes.
    struct PoolDrain
    {
        ~PoolDrain() { QThreadPool::globalInstance()->waitForDone(); }
    } m_drain;
    AppCore m_core;
    QQmlEngine m_engine;
    // Gone after the window, whose screens use them to the end.
    std::vector<std::unique_ptr<QObject>> m_runs;
    QQuickWindow m_window;
};
