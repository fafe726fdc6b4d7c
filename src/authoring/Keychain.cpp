/*
 * Reads and replaces the saved token through QtKeychain jobs, written as coroutines. Each
 * operation creates a job for the service name, sets the key, awaits run() and then asks the job
 * itself how it ended.
 */
#include "Keychain.h"

#include <QCoro/QCoroSignal>
#include <QStringDecoder>
#include <memory>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace {

using JobPointer = std::unique_ptr<QKeychain::Job, decltype([](QKeychain::Job *job) { job->deleteLater(); })>;

// Started from the event loop, so that a job failing at once still finishes after the await began.
QCoro::Task<> run(QKeychain::Job &job)
{
    // Never a plain-text file in place of the credential store.
    job.setInsecureFallback(false);
    // JobPointer owns the job, whose result is read after it finished, so it must not delete
    // itself. The pointer uses deleteLater() because the coroutine can resume while the job is
    // still emitting its signal.
    job.setAutoDelete(false);
    QMetaObject::invokeMethod(&job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await qCoro(&job, &QKeychain::Job::finished);
}

} // namespace

QCoro::Task<std::optional<QString>> Keychain::readToken() const
{
    JobPointer job(new QKeychain::ReadPasswordJob(m_service));
    auto &read = static_cast<QKeychain::ReadPasswordJob &>(*job);
    read.setKey(tokenKey);
    co_await run(read);
    if (read.error() != QKeychain::NoError)
        co_return std::nullopt;
    const QByteArray data = read.binaryData();
    // Stateless makes a sequence cut short at the end an error, instead of keeping it for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString token = utf8.decode(data);
    if (utf8.hasError())
        co_return std::nullopt;
    co_return token;
}

QCoro::Task<Result<void>> Keychain::saveToken(QString token) const
{
    JobPointer job(new QKeychain::WritePasswordJob(m_service));
    auto &write = static_cast<QKeychain::WritePasswordJob &>(*job);
    write.setKey(tokenKey);
    write.setTextData(token);
    co_await run(write);
    if (write.error() != QKeychain::NoError)
        co_return Error::device(u"The credential store did not save the token: "_s + write.errorString());
    co_return {};
}
