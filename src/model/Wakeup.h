#pragma once

#include <QObject>
#include <coroutine>

// Where a coroutine waits until something it may be waiting for has happened:
// `co_await wakeup.wait()` suspends it until the next wake(). It resumes from the event loop, never
// from inside wake(), so whatever woke it (a line ending, a quiz stopping) finishes first; and once
// per wait however many wakes came meanwhile. A wake while none waits is dropped, so the waiter
// checks what it waits for before each wait. One waiter at a time, on the thread that made it.
class Wakeup
{
public:
    struct Wait
    {
        Wakeup &wakeup;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { wakeup.m_waiter = waiter; }
        void await_resume() const noexcept {}
    };

    Wait wait() { return Wait{*this}; }
    void wake();

private:
    // A resumption still queued goes with it.
    QObject m_context;
    std::coroutine_handle<> m_waiter;
};
