#pragma once
// What asks a running task to stop from outside: Ctrl+C and SIGTERM on POSIX systems; on Windows
// Ctrl+C, Ctrl+Break, closing the console window, logging off and shutting down.

namespace quillon::cli {

// While one lives, the system's stop requests call `onStop` (from a signal handler on POSIX
// systems, from a thread of the system's on Windows: it may only set atomics). Scopes nest.
class CStopHandlers {
public:
    explicit CStopHandlers(void (*onStop)());
    ~CStopHandlers();
    CStopHandlers(const CStopHandlers&) = delete;
    CStopHandlers& operator=(const CStopHandlers&) = delete;

private:
    void (*oldInt_)(int) = nullptr;
    void (*oldTerm_)(int) = nullptr;
};

}  // namespace quillon::cli
