/*
 * Holds one callback beside a single-shot timer; each start replaces the callback and restarts the
 * wait, so a dropped callback cannot run.
 */
#include "GapTimer.h"

SteadyGapTimer::SteadyGapTimer()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Moved out first: the callback may start the next gap.
        const auto elapsed = std::exchange(m_elapsed, nullptr);
        // An empty function makes the wait end without effect.
        if (elapsed)
            elapsed();
    });
}

void SteadyGapTimer::start(std::chrono::milliseconds wait, std::function<void()> elapsed)
{
    m_elapsed = std::move(elapsed);
    m_timer.start(wait);
}

void SteadyGapTimer::cancel()
{
    m_timer.stop();
    m_elapsed = nullptr;
}
