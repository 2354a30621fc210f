#pragma once
// The simulator link's own thread: it waits until the simulator accepts a connection,
// declares what the program reads, writes and hears, and then hands everything the
// simulator sends to the dispatch as it arrives until the run stops it.
#include <stop_token>
#include <thread>

// The thread procedure. While waiting it also ends when the run stops or the window is
// closed; once connected only the stop token ends it (or the simulator going away, which
// ends the run). An error in a message that ends the run leaves the connection open for the
// run's end until the stop. Whatever of its own is still in the simulator is removed and the
// connection closed before it returns.
void SimClient(std::stop_token stop);

// Starts SimClient on a thread of its own (after gf_initSimClient); destroying the thread
// object asks it to stop and joins it.
std::jthread gf_startSimClient();
