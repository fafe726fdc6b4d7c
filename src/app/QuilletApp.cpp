#include "QuilletApp.h"

#include "QuizLauncher.h"

#include <QQuickWindow>
#include <QTimer>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
constexpr std::chrono::milliseconds longestHiddenStart{250};
} // namespace

QuilletApp::QuilletApp(AppCore::Setup setup) : m_core(std::move(setup))
{
    m_engine.addImportPath(u"qrc:/qt/qml"_s);
    m_core.provideTo(m_engine);
}

QuilletApp::~QuilletApp() = default;

QQuickWindow *QuilletApp::openWindow()
{
    store().refresh();
    m_engine.load(QUrl(u"qrc:/qt/qml/Quillet/App/Main.qml"_s));
    if (m_engine.rootObjects().isEmpty())
        return nullptr;
    m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
    if (m_window)
        showWhenFirstLoadEnds(*m_window);
    return m_window;
}

void QuilletApp::openQuiz(const QString &deckId, std::function<void(const QString &message)> unknown)
{
    auto done = std::make_shared<bool>(false);
    const auto attempt = [this, deckId, unknown, done](bool lastChance) {
        if (*done || !m_window)
            return;
        if (QuizRun *run = m_core.quizLauncher().open(deckId)) {
            *done = true;
            QMetaObject::invokeMethod(m_window, "openQuiz", Q_ARG(QVariant, QVariant::fromValue(run)));
        } else if (lastChance) {
            *done = true;
            unknown(u"There is no deck \u201c%1\u201d in the deck document."_s.arg(deckId));
        }
    };
    attempt(!store().loading());
    QObject::connect(&store(), &DeckStore::decksChanged, m_window, [attempt] { attempt(false); });
    QObject::connect(&store(), &DeckStore::loadingChanged, m_window,
                     [this, attempt] { attempt(!store().loading()); });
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
