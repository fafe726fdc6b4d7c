#pragma once

#include <QCoro/QCoroTask>
#include <optional>

// The task's value once it is done, running the event loop meanwhile. For values without a default
// (a Result), which QCoro::waitFor cannot hold.
template<typename T> T awaited(QCoro::Task<T> task)
{
    std::optional<T> outcome;
    QCoro::waitFor([&]() -> QCoro::Task<> { outcome.emplace(co_await std::move(task)); }());
    return std::move(*outcome);
}
