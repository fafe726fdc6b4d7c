#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

// A pause before a step that may be called off (the voice quiz's gaps between lines, the quiz's
// move to the next question): one pending wait at a time; starting another or cancelling drops the
// pending one, which then never runs.
class GapTimer
{
public:
    virtual ~GapTimer() = default;

    virtual void start(std::chrono::milliseconds wait, std::function<void()> elapsed) = 0;
    virtual void cancel() = 0;
};

// Waits on the monotonic clock, in the event loop of the thread that made it.
class SteadyGapTimer final : public GapTimer
{
public:
    SteadyGapTimer();

    void start(std::chrono::milliseconds wait, std::function<void()> elapsed) override;
    void cancel() override;

private:
    QTimer m_timer;
    std::function<void()> m_elapsed;
};
