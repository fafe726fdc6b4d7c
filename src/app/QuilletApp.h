#pragma once

#include "AppCore.h"
#include "Navigation.h"

#include <QQmlApplicationEngine>
#include <memory>

class QQuickWindow;
class WindowBusService;

// The composition root of the app: the window-free core, and on top of it the QML engine and the
// main window. Every screen reaches the core's objects through the QML singletons.
class QuilletApp
{
public:
    explicit QuilletApp(AppCore::Setup setup = {});
    ~QuilletApp();
    QuilletApp(const QuilletApp &) = delete;
    QuilletApp &operator=(const QuilletApp &) = delete;

    AppCore &core() { return m_core; }
    DeckStore &store() { return m_core.store(); }
    Navigation &navigation() { return m_navigation; }
    QQmlApplicationEngine &engine() { return m_engine; }

    // Starts the first load and loads the main window, shown once that load has published its
    // decks (or a moment has passed); null when the window does not load.
    QQuickWindow *openWindow();

private:
    static void fitToScreen(QQuickWindow &window);
    void showWhenFirstLoadEnds(QQuickWindow &window);
    void raiseFromTheMediaControls(QQuickWindow &window);
    void prepareSpeechOnceDrawn(QQuickWindow &window);

    AppCore m_core;
    Navigation m_navigation;
    QQuickWindow *m_window = nullptr;
    // After the core, so that the QML goes before the objects it uses.
    QQmlApplicationEngine m_engine;
    // After the engine, so that no call reaches a window already gone.
    std::unique_ptr<WindowBusService> m_windowBus;
};
