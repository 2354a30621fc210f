#pragma once
// The Frame handler: at every simulator frame the SimClient thread sends everything live
// traffic queued since the last one. It takes the queues' contents in one short hold of the
// command mutex and sends them after releasing it.
#include "simlink/command_queues.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

// Positions, the link's requests, client events, creations and removals, in this order.
// Skips the frame when live traffic holds the command mutex (nothing is lost: the next Frame
// sends it); drops every queued command while the error flag is set.
void gf_sendQueuedCommands();

// The link's own commands, from the SimClient thread, which never waits for the command mutex:
// they go out with the next frame that is sent (its events before live traffic's, its removals
// after), and are dropped with the queues while the error flag is set.
void gf_queueLinkEvent(const ClientEventData& event);
void gf_queueLinkRemoval(std::int32_t objectId);
// The link's requests in answer to what the simulator sent, from the SimClient thread: who a
// new aircraft is, and the release of one identified as ours from the simulator's AI. Each
// sent at once would cost a write of its own, and a burst of additions and identities would
// hold the Frames behind it for as many writes. They leave together instead, right after the
// positions of the next Frame handled or at the end of the dispatch pass, whichever comes
// first; they are dropped with the queues while the error flag is set.
void gf_queueIdentityRequest(std::uint32_t objectId);
void gf_queueAiRelease(std::uint32_t objectId);
// The end of a dispatch pass: the requests still queued leave in one burst.
void gf_sendLinkRequests();
// The run's reset (the SimClient thread has ended): nothing staged is left.
void gf_resetLinkCommands();

// Called at the end of every Frame: how long it held the command mutex, how long it took in
// all (sending included) and how many positions it sent (0 for a skipped frame); for
// measuring only (the program sets no probe).
using FrameProbe = void (*)(std::chrono::steady_clock::duration held, std::chrono::steady_clock::duration total,
                            std::size_t positions);
void gf_setFrameProbe(FrameProbe probe);
