#pragma once
// Parameter block of a background operation and the sink its progress goes to.

#include <atomic>

namespace quillon {

// The progress window as the worker sees it. Implementations are thread-safe: the worker posts
// percentages from its own thread, the window shows them on the user's thread.
class IProgressSink {
public:
    virtual ~IProgressSink() = default;
    // Shows `percent` on the bar; the bar's text becomes `text`, or "N%" when text is null.
    virtual void PostPercent(unsigned percent, const char* text = nullptr) = 0;
    // False once the window has gone; posts after that are dropped.
    virtual bool IsWindow() const = 0;
};

// Base of every operation's parameter block. The caller keeps it on its stack; it outlives the
// progress window. `ok` is written by the worker and read by the caller only after the worker
// has ended. `cancel` is raised by the window (any thread) and only read by the worker.
class CDlgProgressParam {
public:
    CDlgProgressParam() = default;
    CDlgProgressParam(const CDlgProgressParam&) = delete;
    CDlgProgressParam& operator=(const CDlgProgressParam&) = delete;
    virtual ~CDlgProgressParam() = default;

    int ok = 0;
    IProgressSink* hwnd = nullptr;  // set by the progress window when it opens; null when run directly
    std::atomic<int> cancel{0};
};

using ProgressOperation = void (*)(CDlgProgressParam*);

// Posts the percentage for `done` of `total` units when it differs from `lastPosted` or is 100,
// the way every device operation reports progress. Returns the value now shown.
unsigned PostProgress(CDlgProgressParam& param, unsigned long long done, unsigned long long total,
                      unsigned lastPosted);

}  // namespace quillon
