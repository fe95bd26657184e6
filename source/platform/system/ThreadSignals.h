#pragma once

namespace korvalin
{

/** Keeps the signals sent to the process away from the calling thread, so that none interrupts one of its
    waits (the framework's URL streams turn an interrupted wait into an endless retry); the process's other
    threads take them. Faults of the thread itself still reach it. */
void keepProcessSignalsFromThisThread() noexcept;

} // namespace korvalin
