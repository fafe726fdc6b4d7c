#include "DocumentPublisher.h"

#include "DeckStore.h"
#include "GitHubService.h"

DocumentPublisher::DocumentPublisher(GitHubService &github, DeckStore &store)
    : m_github(github), m_store(store)
{}

DocumentPublisher::~DocumentPublisher() = default;

QCoro::Task<Result<void>> DocumentPublisher::publish(Change change)
{
    Q_UNUSED(change);
    co_return Error::usage(QStringLiteral("not yet"));
}
