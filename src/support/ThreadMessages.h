#pragma once
// The window messages of the calling thread, where the system has them (Windows). A thread that
// owns a DDE instance has a window: while another thread of the process opens a DDE conversation,
// the system asks every DDE window, and the opening waits until each thread has let its messages
// run. A thread that waits for a worker therefore lets them run at short intervals.

#include <chrono>

namespace quillon {

// Runs what is queued for the calling thread's windows; does nothing on POSIX systems.
void LetThreadMessagesRun();

// The longest wait between two calls of LetThreadMessagesRun in a thread that waits for a worker.
std::chrono::milliseconds MessageWaitSlice(std::chrono::milliseconds wanted);

}  // namespace quillon
