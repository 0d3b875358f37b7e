#include "cli/StopHandlers.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <windows.h>

#include <condition_variable>
#include <mutex>
#endif

namespace quillon::cli {

namespace {

std::atomic<void (*)()> g_onStop{nullptr};

#ifdef _WIN32

std::mutex g_lock;
std::condition_variable g_ended;
int g_scopes = 0;

// Runs on a thread the system starts for the event. Windows ends the process as soon as the
// handler of a close, log-off or shut-down event returns, so for these it waits until the task
// has wound down (its archive resumed in the PLC) — the system's own limit still applies.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (void (*onStop)() = g_onStop.load()) onStop();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        std::unique_lock lock(g_lock);
        g_ended.wait_for(lock, std::chrono::seconds(30), [] { return g_scopes == 0; });
    }
    return TRUE;
}

#else

extern "C" void OnSignal(int) {
    if (void (*onStop)() = g_onStop.load()) onStop();
}

#endif

}  // namespace

#ifdef _WIN32

CStopHandlers::CStopHandlers(void (*onStop)()) {
    g_onStop.store(onStop);
    std::lock_guard lock(g_lock);
    if (g_scopes++ == 0) SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

CStopHandlers::~CStopHandlers() {
    {
        std::lock_guard lock(g_lock);
        if (--g_scopes == 0) SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
    }
    g_ended.notify_all();
}

#else

CStopHandlers::CStopHandlers(void (*onStop)()) {
    g_onStop.store(onStop);
    oldInt_ = std::signal(SIGINT, OnSignal);
    oldTerm_ = std::signal(SIGTERM, OnSignal);
}

CStopHandlers::~CStopHandlers() {
    std::signal(SIGINT, oldInt_);
    std::signal(SIGTERM, oldTerm_);
}

#endif

}  // namespace quillon::cli
