/*
 * Pumps the calling thread's window messages on Windows and caps wait slices there at 5 ms; on
 * POSIX neither does anything.
 */
#include "support/ThreadMessages.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quillon {

#ifdef _WIN32

void LetThreadMessagesRun() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::chrono::milliseconds MessageWaitSlice(std::chrono::milliseconds wanted) {
    // A wanted 20 ms becomes 5 ms; shorter waits stay as asked.
    return std::min(wanted, std::chrono::milliseconds(5));
}

#else

void LetThreadMessagesRun() {}

std::chrono::milliseconds MessageWaitSlice(std::chrono::milliseconds wanted) { return wanted; }

#endif

}  // namespace quillon
