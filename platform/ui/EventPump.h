#pragma once
// Dispatching the toolkit's pending events from inside a long operation, in bounded time.
// The toolkit's own yield, like dispatching for as long as events are pending, never ends
// while a short timer is due again by the time the events before it have run (on a loaded
// machine any short timer can be such).
namespace plat::ui {

// The longest one call dispatches by default, in milliseconds.
inline constexpr long kDispatchSliceMs = 100;

// Dispatches the active event loop's pending events (painting, input, timers; neither the
// program's queued events nor an idle pass) for at most sliceMs. Nothing without a loop.
void DispatchPending(long sliceMs = kDispatchSliceMs);

}  // namespace plat::ui
