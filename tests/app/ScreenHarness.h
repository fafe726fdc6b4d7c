#pragma once

#include "AppCore.h"
#include "CardSpeaker.h"

#include <QCoro/QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

// One screen of the app loaded offscreen on a core of its own: the core's objects handed to a QML
// engine, and a window of the app's default size that the screen fills.
class ScreenHarness
{
public:
    explicit ScreenHarness(AppCore::Setup setup) : m_core(std::move(setup))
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

    // The QML file at `url` made with `properties`, filling the window; null with the component's
    // errors in `errors` when it does not load.
    QQuickItem *show(const QUrl &url, const QVariantMap &properties, QString *errors)
    {
        QQmlComponent component(&m_engine, url);
        auto *screen = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
        if (!screen) {
            *errors = component.errorString();
            return nullptr;
        }
        screen->setParent(&m_window);
        screen->setParentItem(m_window.contentItem());
        screen->setSize(m_window.size());
        return screen;
    }

private:
    AppCore m_core;
    QQmlEngine m_engine;
    QQuickWindow m_window;
};
