#pragma once
// The byte link under the QRSP engine: the only thing a transport has to provide.

#include <functional>
#include <string>

namespace quillon {

class IQrspLink {
public:
    enum class ReadStatus { Data, Cancelled, Failed, TimedOut };
    using CancelCheck = std::function<bool()>;

    virtual ~IQrspLink() = default;
    // A call starts: reset the link state (scrambling positions and the like).
    virtual void BeginCall() = 0;
    // Discards whatever input is pending. False when the link has failed.
    virtual bool Drain() = 0;
    // Sends one frame, whole. False when the link has failed.
    virtual bool Send(const std::string& frame) = 0;
    // Waits for the next chunk of input (at most `timeoutMs`), appends it to `chunk`.
    // `cancelled` is polled while waiting so that a stop request ends the wait quickly.
    virtual ReadStatus Read(std::string& chunk, int timeoutMs, const CancelCheck& cancelled) = 0;
    // A frame exchange has completed.
    virtual void FrameDone() {}
};

}  // namespace quillon
