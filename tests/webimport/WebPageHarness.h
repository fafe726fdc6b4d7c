#pragma once

#include "ImportEngine.h"
#include "RepositoryServer.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <memory>

// The fixture pages of this folder served by the local repository server, and an import engine
// over a real web view in an offscreen window.
class WebPageHarness
{
public:
    WebPageHarness() : m_server(QStringLiteral("owner"), QStringLiteral(QUILLET_TEST_DATA))
    {
        m_server.setMediaFolder(QStringLiteral(QUILLET_TEST_DATA "/pages"));
        m_window.resize(800, 600);
        m_window.show();
    }

    // Every warning fails the test but the three Qt 6.4's QtWebEngine import prints of itself.
    static void failOnOtherWarnings()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(
            "^(?!(QWebEngineCertificateError|QWebEngineFullScreenRequest|QWebEngineLoadingInfo) is neither a "
            "QObject)")));
    }

    // The server's address of a fixture page; `rest` is put after the name (a query or a fragment).
    QUrl page(const QString &name, const QString &rest = {}) const
    {
        return QUrl(m_server.baseUrl().toString() + QStringLiteral("/media/") + name + rest);
    }
    RepositoryServer &server() { return m_server; }

    // Listens, and puts the engine's web view into the window; the reason in `errors` when not.
    bool start(QString *errors)
    {
        if (const Result<quint16> port = m_server.listen(); !port) {
            *errors = port.error().description();
            return false;
        }
        QQmlComponent component(&m_qml, QUrl(QStringLiteral("qrc:/qt/qml/Quillet/WebImport/PageView.qml")));
        if (component.isError()) {
            *errors = component.errorString();
            return false;
        }
        m_view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("engine"), QVariant::fromValue(&m_engine)}})));
        if (!m_view) {
            *errors = component.errorString();
            return false;
        }
        m_view->setParentItem(m_window.contentItem());
        m_view->setSize(m_window.size());
        return QTest::qWaitForWindowExposed(&m_window);
    }

    ImportEngine &engine() { return m_engine; }
    QQuickItem &view() { return *m_view; }

private:
    RepositoryServer m_server;
    ImportEngine m_engine;
    QQmlEngine m_qml;
    QQuickWindow m_window;
    // Before the window and the QML engine it lives in.
    std::unique_ptr<QQuickItem> m_view;
};
