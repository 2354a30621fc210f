#pragma once
// The traffic tick: called once in every 10 ms turn of the main loop while a flight runs.
// It applies what the simulator reported, moves every live aircraft, hands positions,
// removals and creations to the simulator link, takes new traffic reports and builds at most
// one creation request. Worker thread only.
#include <cstdint>

void lf_handleAddingStack();
// A turn of live traffic while the worker waits for RealTraffic to come back, about every
// 10 ms, `turn` counting from 0: nothing moves and no report is taken, but the live aircraft
// taken out go on leaving the simulator. The results are applied (so that a creation the
// link had sent ends its wait and is removed), removals go to the link at once, and the
// aircraft in range are asked for once a second.
void gf_tickWhileRealTrafficAway(std::int32_t turn);
// Hands every queued removal to the simulator link at once (closing down).
void gf_sendQueuedRemovals();
