#pragma once

#include "CommandLine.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <optional>

class DeckStore;
class Navigation;
class QQuickWindow;

// The running window on the session bus, so that a second start hands its request to the first
// and ends instead of opening a window of its own. It answers at the app's name, which the window's
// process claimed before building the window (see VoiceBusService); a failure is a D-Bus error
// (errorName) whose message is the text to show.
class WindowBusService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vantrel.quillet.Window")

public:
    static inline const QString objectPath = QStringLiteral("/com/vantrel/quillet/Window");
    static inline const QString interfaceName = QStringLiteral("com.vantrel.quillet.Window");
    static inline const QString errorName = QStringLiteral("com.vantrel.quillet.Window.Failed");

    // A missing bus leaves it unregistered; nothing else changes.
    WindowBusService(QDBusConnection bus, QQuickWindow &window, Navigation &navigation, DeckStore &store);
    ~WindowBusService() override;

    // Brings the window forward, out of the minimised state.
    static void raise(QQuickWindow &window);

    // Hands a start to the window that owns the app's name, waiting while that window is still
    // being built: the exit code once it took it (0, or 1 with the message printed when it refused
    // the deck or did not answer).
    static int handToRunningWindow(const QDBusConnection &bus, const LaunchOptions &options);

public Q_SLOTS:
    Q_SCRIPTABLE void Raise();
    // Open the study screen, or the quiz, of the deck with the id `deck` over the current screen,
    // as `--study DECK` and `--quiz DECK` do.
    Q_SCRIPTABLE void Study(const QString &deck);
    Q_SCRIPTABLE void Quiz(const QString &deck);

private:
    // Whether the window has a deck of that id now; if not, the call is answered with the error.
    bool hasDeck(const QString &deck);

    QDBusConnection m_bus;
    QQuickWindow &m_window;
    Navigation &m_navigation;
    DeckStore &m_store;
    bool m_registered = false;
};
