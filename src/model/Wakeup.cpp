/*
 * Queues the waiter's resumption once, emptying the slot before it runs.
 */
#include "Wakeup.h"

void Wakeup::wake()
{
    if (const std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
        QMetaObject::invokeMethod(
            &m_context, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}
