#pragma once
// The DDE conversation as the DDE connection sees it, and the DDE support of the system behind
// it: DDEML on Windows; tests put a scripted one in its place.

#include <cstdint>
#include <memory>
#include <string>

namespace quillon {

// One conversation with a DDE server on one topic. Used only on the thread that opened it;
// destroying it ends the conversation.
class IDdeConversation {
public:
    virtual ~IDdeConversation() = default;
    // One request transaction for `item` in text format. True with the reply's text (up to its
    // first zero byte); false with the DDE error code in `error`.
    virtual bool Request(const std::string& item, int timeoutMs, std::string& reply, unsigned& error) = 0;
    // Lets the thread's pending DDE messages run; with `waitMs` above 0 it also waits that long
    // for more to come and lets them run (before a refused transaction is repeated).
    virtual void LetMessagesRun(int waitMs) = 0;
};

// DDE support per thread: one instance per thread, conversations opened through it.
class IDdeBackend {
public:
    virtual ~IDdeBackend() = default;
    // Starts DDE for the calling thread: an instance id other than 0, or 0 with the reason.
    virtual std::uint32_t Initialize(std::string& errorText) = 0;
    // Ends the calling thread's instance; false when the system refuses.
    virtual bool Uninitialize(std::uint32_t instance) = 0;
    // Opens a conversation with `service` on `topic`: null with the reason when none comes up.
    virtual std::unique_ptr<IDdeConversation> Connect(std::uint32_t instance, const std::string& service,
                                                      const std::string& topic, std::string& errorText) = 0;
};

// DDEML on Windows; elsewhere a backend whose every attempt says that DDE needs Windows.
IDdeBackend& SystemDdeBackend();

}  // namespace quillon
