#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <optional>
#include <type_traits>

// Runs `work` on the global thread pool and resumes the awaiting coroutine on its own thread with
// the result: for work longer than a frame (reading or writing a large document), so the UI thread
// keeps drawing meanwhile. `work` owns what it uses; a Preferences it needs is one of its own.
template<typename Work> auto offThread(Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    using Value = std::invoke_result_t<Work>;
    if constexpr (std::is_void_v<Value>) {
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> done = promise->future();
        QThreadPool::globalInstance()->start([work = std::move(work), promise]() mutable {
            promise->start();
            work();
            promise->finish();
        });
        co_await done;
    } else {
        // QFuture keeps results it can default-construct; the optional is always filled.
        auto promise = std::make_shared<QPromise<std::optional<Value>>>();
        QFuture<std::optional<Value>> done = promise->future();
        QThreadPool::globalInstance()->start([work = std::move(work), promise]() mutable {
            promise->start();
            promise->addResult(std::optional<Value>(work()));
            promise->finish();
        });
        co_return *co_await done;
    }
}
