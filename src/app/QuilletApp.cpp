#include "QuilletApp.h"

#include "MprisPlayer.h"
#include "RootInstance.h"
#include "WindowBusService.h"
#include "WindowGeometry.h"

#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
constexpr std::chrono::milliseconds longestHiddenStart{250};
} // namespace

QuilletApp::QuilletApp(AppCore::Setup setup)
    : m_core(std::move(setup)), m_navigation(m_core.store(), m_core.studyLauncher(), m_core.quizLauncher())
{
    m_engine.addImportPath(u"qrc:/qt/qml"_s);
    m_core.provideTo(m_engine);
    RootInstance::provide(m_engine, m_navigation);
}

// The size and place the user gave the window are where the next start opens it.
QuilletApp::~QuilletApp()
{
    if (m_window)
        WindowGeometry::save(*m_window, m_core.preferences());
}

QQuickWindow *QuilletApp::openWindow()
{
    store().refresh();
    m_engine.load(QUrl(u"qrc:/qt/qml/Quillet/App/Main.qml"_s));
    if (m_engine.rootObjects().isEmpty())
        return nullptr;
    m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
    if (!m_window)
        return nullptr;
    WindowGeometry::restore(*m_window, m_core.preferences());
    fitToScreen(*m_window);
    showWhenFirstLoadEnds(*m_window);
    raiseFromTheMediaControls(*m_window);
    prepareSpeechOnceDrawn(*m_window);
    m_windowBus = std::make_unique<WindowBusService>(m_core.bus(), *m_window, m_navigation, store());
    return m_window;
}

// The default size is taller than small screens, whose bottom would cut off the screens' own
// buttons: the window with its frame takes at most the screen's free area, and may be made that
// small. The frame counts as far as the platform knows it before the window shows.
void QuilletApp::fitToScreen(QQuickWindow &window)
{
    window.create();
    const QSize room = window.screen()->availableSize().shrunkBy(window.frameMargins());
    window.setMinimumSize(window.minimumSize().boundedTo(room));
    window.resize(window.size().boundedTo(room));
}

// The desktop's media controls bring the window of the playing quiz forward.
void QuilletApp::raiseFromTheMediaControls(QQuickWindow &window)
{
    MprisPlayer &remote = m_core.mediaRemote();
    remote.setCanRaise(true);
    QObject::connect(&remote, &MprisPlayer::raiseRequested, &window,
                     [&window] { WindowBusService::raise(window); });
}

// The engine takes tens of milliseconds to make, on this thread for flite: after the first frame
// it delays neither the start nor the first deck opened. The render thread may emit frameSwapped.
void QuilletApp::prepareSpeechOnceDrawn(QQuickWindow &window)
{
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &m_core.speechEngine(), [this] { m_core.prepareSpeech(); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

// Showing the window once the first load has published its decks or ended (or after a moment at
// most) makes the first frame show the decks instead of a spinner that flashes away, and spares
// the download a frame to wait behind.
void QuilletApp::showWhenFirstLoadEnds(QQuickWindow &window)
{
    if (!store().loading()) {
        window.show();
        return;
    }
    auto shown = std::make_shared<bool>(false);
    auto show = [&window, shown] {
        if (!std::exchange(*shown, true))
            window.show();
    };
    QTimer::singleShot(longestHiddenStart, &window, show);
    QObject::connect(&store(), &DeckStore::decksChanged, &window, show, Qt::SingleShotConnection);
    QObject::connect(&store(), &DeckStore::loadingChanged, &window, show, Qt::SingleShotConnection);
}
