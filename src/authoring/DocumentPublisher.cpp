#include "DocumentPublisher.h"

#include "DeckDocument.h"
#include "DeckStore.h"
#include "GitHubService.h"
#include "OffThread.h"

#include <QPointer>

using namespace Qt::StringLiterals;

// Kept apart from the publisher, so that a save outliving its screen finds what it needs or
// knows that it is gone.
struct DocumentPublisher::State
{
    QPointer<GitHubService> github;
    QPointer<DeckStore> store;
    // The last save, when its commit ended without a known outcome, and what it would have said.
    struct Unknown
    {
        Change change;
        QString saved;
    };
    std::optional<Unknown> unknownOutcome;
};

namespace {

const QString quitting = u"The app is closing."_s;

// Made outside the awaiting coroutine, as GCC 12 mishandles a lambda made inside a co_await expression.
QCoro::Task<QByteArray> writeOffThread(std::shared_ptr<const DeckFile> document)
{
    return offThread([document = std::move(document)] { return DeckDocument::write(*document); });
}

} // namespace

DocumentPublisher::DocumentPublisher(GitHubService &github, DeckStore &store)
    : m_state(std::make_shared<State>(State{&github, &store, std::nullopt}))
{}

DocumentPublisher::~DocumentPublisher() = default;

QCoro::Task<Result<QString>> DocumentPublisher::publish(Change change)
{
    const std::shared_ptr<State> state = m_state;
    if (!state->github || !state->store)
        co_return Error::transport(quitting);

    Result<FetchedDocument> fetched = co_await state->github->fetch();
    if (!fetched)
        co_return fetched.error();
    if (!state->github || !state->store)
        co_return Error::transport(quitting);
    auto document = std::make_shared<DeckFile>(std::move(fetched).value().file);
    const QString sha = fetched->sha;

    // The last save reached the repository after all, with this very change.
    std::optional<State::Unknown> earlier = std::exchange(state->unknownOutcome, std::nullopt);
    if (earlier && earlier->change.alreadyApplied(*document) && change.alreadyApplied(*document)) {
        co_await state->store->load();
        co_return earlier->saved;
    }

    Result<Applied> applied = change.apply(*document);
    if (!applied) {
        state->unknownOutcome = std::move(earlier);
        co_return applied.error();
    }
    QByteArray bytes = co_await writeOffThread(document);
    if (!state->github || !state->store)
        co_return Error::transport(quitting);
    const Result<void> committed = co_await state->github->commitDocument(bytes, sha, applied->message);
    if (!committed) {
        // Cut off or timed out once sent: the commit may have been made.
        if (committed.error().kind() == Error::Kind::Transport)
            state->unknownOutcome = State::Unknown{std::move(change), applied->saved};
        co_return committed.error();
    }
    if (!state->store)
        co_return applied->saved;
    co_await state->store->publishCommitted(std::move(bytes), std::move(*document), sha);
    if (!state->store)
        co_return applied->saved;
    co_await state->store->load();
    co_return applied->saved;
}
