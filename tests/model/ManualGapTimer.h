/*
 * Keeps the wait and callback given to start() without any clock, until the test calls elapse() or
 * the code calls cancel().
 */
#pragma once

#include "GapTimer.h"

#include <optional>

// A gap that ends when the test says so.
class ManualGapTimer final : public GapTimer
{
public:
    void start(std::chrono::milliseconds wait, std::function<void()> elapsed) override
    {
        pendingWait = wait;
        m_elapsed = std::move(elapsed);
    }
    void cancel() override
    {
        pendingWait.reset();
        m_elapsed = nullptr;
    }

    void elapse()
    {
        // Emptied before the call, so a callback that starts another gap doesn't lose it.
        auto elapsed = std::exchange(m_elapsed, nullptr);
        pendingWait.reset();
        if (elapsed)
            elapsed();
    }

    std::optional<std::chrono::milliseconds> pendingWait;

private:
    std::function<void()> m_elapsed;
};
