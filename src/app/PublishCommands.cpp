/*
 * Runs the saves and the deck list as blocking terminal commands, each ending in an exit code,
 * output bytes and error text. The saving commands give publish() a function that makes their
 * change; it builds the application and the core, waits for the publisher and passes the outcome
 * through saved(). The list command builds its own core and reads the cached document from the
 * preferences.
 */
#include "PublishCommands.h"

#include "AppCore.h"
#include "DeckChanges.h"
#include "DeckDocument.h"
#include "DocumentPublisher.h"
#include "ImageServices.h"
#include "Preferences.h"
#include "ProgressStore.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {

// The window-free core for a command: nothing on the session bus, the quick speech engine (it
// never speaks here).
AppCore::Setup commandSetup()
{
    AppCore::Setup setup;
    setup.bus = QDBusConnection(u"not hosting"_s);
    setup.speechEngine = u"flite"_s;
    return setup;
}

CommandOutput saved(const Result<QString> &outcome)
{
    if (!outcome)
        return {1, {}, outcome.error().description() + u'\n'};
    return {0, (outcome.value() + u'\n').toUtf8(), {}};
}

// `change` is called inside the coroutine, once the application object and the core exist.
CommandOutput publish(int argc, char **argv, const std::function<DocumentPublisher::Change()> &change)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"quillet"_s);
    AppCore core(commandSetup());
    DocumentPublisher publisher(core.github(), core.store());
    std::optional<Result<QString>> outcome;
    // waitFor runs an event loop until the coroutine ends, so `outcome` is filled before it is
    // read, and the lambda and the locals it refers to outlive the wait.
    QCoro::waitFor([&]() -> QCoro::Task<> { outcome.emplace(co_await publisher.publish(change())); }());
    return saved(*outcome);
}

QByteArray deckLines(const QList<Deck> &decks, const ProgressStore &progress)
{
    // A deck with id bio, name Biology, 12 cards and 5 mastered gives the line bio, Biology, 12, 5
    // with tabs between.
    QByteArray lines;
    for (const Deck &deck : decks) {
        lines += (deck.id + u'\t' + deck.name + u'\t' + QString::number(deck.cards.size()) + u'\t' +
                  QString::number(progress.masteredCount(deck)) + u'\n')
                     .toUtf8();
    }
    return lines;
}

} // namespace

CommandOutput addCardCommand(int argc, char **argv, const QString &deck, const QString &front,
                             const QString &back, const QString &image)
{
    // Capturing by reference holds because publish() returns only after the change has been made
    // and published.
    return publish(argc, argv, [&] {
        return DeckChanges::addCard(deck, DeckChanges::card(front, back, image, ImageServices::configured()));
    });
}

CommandOutput newDeckCommand(int argc, char **argv, const QString &name)
{
    return publish(argc, argv, [&] { return DeckChanges::newDeck(name); });
}

CommandOutput decksCommand(int argc, char **argv, bool refresh)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"quillet"_s);
    AppCore core(commandSetup());
    QString failure;
    // A failed download does not end the command: its message is kept, and the cached copy is
    // still listed, but with exit code 1.
    if (refresh) {
        QCoro::waitFor(core.store().load());
        if (const std::optional<QString> message = core.store().errorMessage())
            failure = *message + u'\n';
    }
    // Read after the refresh, so that the list shows what the cache holds by then.
    const std::optional<QByteArray> offline = core.preferences().data(DeckStore::cacheKey);
    if (!offline)
        return {1, {}, failure + u"No offline copy of the decks yet: run quillet decks --refresh.\n"_s};
    const Result<DeckFile> document = DeckDocument::read(*offline);
    if (!document)
        return {1,
                {},
                failure + u"The offline copy of the decks does not read: "_s +
                    document.error().description() + u'\n'};
    return {failure.isEmpty() ? 0 : 1, deckLines(document->decks, core.progress()), failure};
}
