/*
 * Serves the running window over D-Bus and, from a second process, calls that same service. On the
 * serving side a slot that takes a deck checks it against the store, navigates, then raises the
 * window; a refused deck is answered with an error. On the calling side the launch options become
 * one method call, repeated while the other process has no object to answer it yet.
 */
#include "WindowBusService.h"

#include "AppConfig.h"
#include "DeckStore.h"
#include "Navigation.h"
#include "VoiceBusService.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QQuickWindow>
#include <QThread>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::seconds longestWait{30};
constexpr unsigned long retryMilliseconds = 50;

bool isStillStarting(const QDBusMessage &reply)
{
    const QDBusError::ErrorType error = QDBusError(reply).type();
    return error == QDBusError::UnknownObject || error == QDBusError::UnknownInterface ||
           error == QDBusError::UnknownMethod;
}

} // namespace

WindowBusService::WindowBusService(QDBusConnection bus, QQuickWindow &window, Navigation &navigation,
                                   DeckStore &store)
    : m_bus(std::move(bus)), m_window(window), m_navigation(navigation), m_store(store)
{
    // Remembers whether the path was really taken, so the destructor withdraws only its own
    // registration. Only slots marked Q_SCRIPTABLE are exported.
    m_registered =
        m_bus.isConnected() && m_bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
}

WindowBusService::~WindowBusService()
{
    if (m_registered)
        m_bus.unregisterObject(objectPath);
}

void WindowBusService::raise(QQuickWindow &window)
{
    // Clears just the minimised bit, so a maximised window comes back maximised.
    window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.requestActivate();
}

void WindowBusService::Raise()
{
    raise(m_window);
}

void WindowBusService::Study(const QString &deck)
{
    if (!hasDeck(deck))
        return;
    m_navigation.studyDeck(deck);
    raise(m_window);
}

void WindowBusService::Quiz(const QString &deck)
{
    if (!hasDeck(deck))
        return;
    m_navigation.quizDeck(deck);
    raise(m_window);
}

// Outside input: checked as the command line's deck is, and only a deck the window has now opens,
// so a caller can neither stall the app nor end it.
bool WindowBusService::hasDeck(const QString &deck)
{
    // Length goes first, so an overlong id is neither searched for nor quoted back in the error.
    if (deck.size() > VoiceBusService::maxDeckLength) {
        // This also suppresses the slot's normal empty reply. It needs the context of a D-Bus
        // call, so hasDeck belongs in the slots only.
        sendErrorReply(errorName,
                       u"A deck id has at most %1 characters."_s.arg(VoiceBusService::maxDeckLength));
        return false;
    }
    const QList<Deck> &decks = m_store.decks();
    if (std::none_of(decks.cbegin(), decks.cend(), [&](const Deck &known) { return known.id == deck; })) {
        sendErrorReply(errorName, u"There is no deck \u201c%1\u201d in the deck document."_s.arg(deck));
        return false;
    }
    return true;
}

int WindowBusService::handToRunningWindow(const QDBusConnection &bus, const LaunchOptions &options)
{
    const std::optional<QString> &deck = options.studyDeck ? options.studyDeck : options.quizDeck;
    const QString method = options.studyDeck ? u"Study"_s : options.quizDeck ? u"Quiz"_s : u"Raise"_s;
    QDBusMessage call =
        QDBusMessage::createMethodCall(AppConfig::applicationId, objectPath, interfaceName, method);
    if (deck)
        call << *deck;
    // One deadline covers all tries: after 10 seconds of retrying, the next call may block for 20
    // at most. The floor of 1 ms keeps the timeout positive once the time is up.
    const QDeadlineTimer deadline(longestWait);
    for (;;) {
        const QDBusMessage reply =
            bus.call(call, QDBus::Block, int(std::max<qint64>(deadline.remainingTime(), 1)));
        if (reply.type() == QDBusMessage::ReplyMessage)
            return 0;
        // The window's own refusal is final and is not retried.
        if (reply.errorName() == errorName) {
            std::fprintf(stderr, "quillet: %s\n", reply.errorMessage().toLocal8Bit().constData());
            return 1;
        }
        // The owner has claimed the name but not yet served its window.
        if (!isStillStarting(reply) || deadline.hasExpired())
            break;
        QThread::msleep(retryMilliseconds);
    }
    std::fputs("quillet: the running Quillet window did not answer.\n", stderr);
    return 1;
}
