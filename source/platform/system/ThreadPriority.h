#pragma once

namespace korvalin
{

/** How far raiseCurrentThreadToTimeCritical got. */
enum class ThreadPriorityLevel
{
    realTime,       // a real-time scheduling class was granted
    highestNormal,  // normal scheduling at the best niceness the process may take
    unchanged       // neither was allowed; the thread runs as before
};

/** Asks for the best priority the process may give the calling thread: real-time scheduling when
    permitted, otherwise the highest normal priority. Never fails; the result says what was granted. */
ThreadPriorityLevel raiseCurrentThreadToTimeCritical() noexcept;

} // namespace korvalin
