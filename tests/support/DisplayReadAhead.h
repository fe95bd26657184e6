#pragma once

namespace korvalin::test
{

/** Has the framework's display connection make a request and wait for its answer without dispatching
    anything, as a window property read does: the events the display sent before the answer move into the
    display library's queue. Returns how many events wait there now, -1 without a display. */
int readDisplayEventsAhead();

/** True when the framework's display connection has data that nobody has read yet. */
bool displayConnectionHasData();

} // namespace korvalin::test
