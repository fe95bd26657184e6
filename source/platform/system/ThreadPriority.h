#pragma once

namespace korvalin
{

/** How far a request to raise the calling thread got. */
enum class ThreadPriorityLevel
{
    realTime,       // a real-time scheduling class was granted
    highestNormal,  // normal scheduling at the best niceness the process may take
    unchanged       // neither was allowed; the thread runs as before
};

/** Asks for the best priority the process may give the calling thread: real-time scheduling when
    permitted, otherwise the highest normal priority. Never fails; the result says what was granted. */
ThreadPriorityLevel raiseCurrentThreadToTimeCritical() noexcept;

/** Asks for the highest normal priority the process may give the calling thread, never a real-time class:
    the stand-in for the framework's high priority, which leaves a Linux thread at the niceness it had.
    Never fails; the result, read back from the thread, says what was granted (highestNormal or unchanged). */
ThreadPriorityLevel raiseCurrentThreadToHighestNormal() noexcept;

} // namespace korvalin
