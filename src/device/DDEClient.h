#pragma once
// One DDE conversation of one thread. DDE handles may only be used on the thread that made
// them, so every thread gets its own DDE instance from a process-wide registry; clients of one
// thread share a conversation with the same service and topic (ignoring case).

#include <memory>
#include <string>
#include <thread>

#include "device/DdeConversation.h"

namespace quillon {

class CDDEClient {
public:
    // Registers the calling thread (starting its DDE instance when it has none yet).
    CDDEClient(std::string service, std::string topic, IDdeBackend& backend = SystemDdeBackend());
    CDDEClient(const CDDEClient&) = delete;
    CDDEClient& operator=(const CDDEClient&) = delete;
    // Releases the conversation and the thread's registration; the last client of a thread ends
    // its DDE instance.
    virtual ~CDDEClient();

    // Opens or shares the conversation. When this client already has one, only checks that the
    // calling thread owns it. False with the reason in `errorText`.
    bool Connect(std::string& errorText);

    // The conversation, null while not connected. Only for the thread that made the client.
    IDdeConversation* Conversation() const;

    const std::string& Service() const { return service_; }
    const std::string& Topic() const { return topic_; }

    // Threads registered and conversations open in the whole process (for tests).
    static std::size_t RegisteredThreads();
    static std::size_t OpenConversations();

private:
    IDdeBackend& backend_;
    std::thread::id thread_;
    std::string initError_;  // why the thread's DDE instance could not be started
    std::shared_ptr<IDdeConversation> conversation_;
    std::string service_;
    std::string topic_;
};

}  // namespace quillon
