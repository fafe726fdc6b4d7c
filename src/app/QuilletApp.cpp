#include "QuilletApp.h"

#include "DeckStore.h"
#include "Http.h"
#include "Icons.h"
#include "Preferences.h"
#include "Theme.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {
QuilletApp *current = nullptr;
}

QuilletApp::Setup QuilletApp::defaultSetup()
{
    return Setup{Preferences::defaultDirectory(), DeckStore::rawURL()};
}

QuilletApp::QuilletApp(const Setup &setup)
    : m_network(std::make_unique<QNetworkAccessManager>()), m_http(std::make_unique<Http>(*m_network)),
      m_preferences(std::make_unique<Preferences>(setup.preferencesDirectory)),
      m_store(std::make_unique<DeckStore>(*m_preferences, *m_http, setup.deckSource))
{
    Q_ASSERT(!current);
    current = this;
}

QuilletApp::~QuilletApp()
{
    current = nullptr;
}

QuilletApp *QuilletApp::instance()
{
    return current;
}

void QuilletApp::applyLook()
{
    QQuickStyle::setStyle(u"Fusion"_s);
    QGuiApplication::setPalette(Theme::palette(qEnvironmentVariable("QUILLET_COLOR_SCHEME")));
    Icons::loadFont();
}

QQuickWindow *QuilletApp::openWindow(QQmlApplicationEngine &engine)
{
    engine.addImportPath(u"qrc:/qt/qml"_s);
    engine.load(QUrl(u"qrc:/qt/qml/Quillet/App/Main.qml"_s));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
}
