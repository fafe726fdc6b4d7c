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
#include <QTimer>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
QuilletApp *current = nullptr;
constexpr std::chrono::milliseconds longestHiddenStart{250};
} // namespace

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
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (window)
        showWhenFirstLoadEnds(*window);
    return window;
}

// The home screen starts the first load as it is built. Showing the window once that load has
// published its decks or ended (or after a moment at most) makes the first frame show the decks
// instead of a spinner that flashes away, and spares the download a frame to wait behind.
void QuilletApp::showWhenFirstLoadEnds(QQuickWindow &window)
{
    if (!m_store->loading()) {
        window.show();
        return;
    }
    auto shown = std::make_shared<bool>(false);
    auto show = [&window, shown] {
        if (!std::exchange(*shown, true))
            window.show();
    };
    QTimer::singleShot(longestHiddenStart, &window, show);
    QObject::connect(m_store.get(), &DeckStore::decksChanged, &window, show, Qt::SingleShotConnection);
    QObject::connect(m_store.get(), &DeckStore::loadingChanged, &window, show, Qt::SingleShotConnection);
}
