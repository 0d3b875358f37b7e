/*
 * Keeps one DDE instance per thread in a process-wide registry keyed by thread id, guarded by a
 * single mutex. Each constructor counts a client in its thread's record and starts the instance
 * when there is none. Connect shares a conversation of that thread whose service and topic match
 * ignoring case, counting its uses, or opens one through the backend. The destructor drops the
 * use, ends a conversation whose count reaches zero, and ends the instance and record with the
 * thread's last client.
 */
#include "device/DDEClient.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <vector>

namespace quillon {

namespace {

// uses counts the clients holding this conversation; this shared pointer keeps it alive until the
// count reaches zero and the record is erased.
struct ConversationRecord {
    std::string service;
    std::string topic;
    std::shared_ptr<IDdeConversation> conversation;
    int uses = 0;
};

struct ThreadRecord {
    std::uint32_t instance = 0;
    int clients = 0;
    std::vector<ConversationRecord> conversations;
};

std::mutex registryLock;
std::map<std::thread::id, ThreadRecord>& Registry() {
    static std::map<std::thread::id, ThreadRecord> registry;
    return registry;
}

// Strings of different lengths compare unequal, because the four-iterator std::equal checks
// lengths.
bool SameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

}  // namespace

CDDEClient::CDDEClient(std::string service, std::string topic, IDdeBackend& backend)
    : backend_(backend), thread_(std::this_thread::get_id()), service_(std::move(service)), topic_(std::move(topic)) {
    std::lock_guard lock(registryLock);
    ThreadRecord& record = Registry()[thread_];
    ++record.clients;
    if (record.instance == 0) {
        std::string reason;
        record.instance = backend_.Initialize(reason);
        // Only a client whose construction made a failed start keeps the reason; the next client
        // constructed on that thread tries to start the instance again.
        if (record.instance == 0) initError_ = reason;
    }
}

CDDEClient::~CDDEClient() {
    std::lock_guard lock(registryLock);
    auto it = Registry().find(thread_);
    if (it == Registry().end()) return;
    ThreadRecord& record = it->second;
    if (conversation_) {
        auto conv = std::find_if(record.conversations.begin(), record.conversations.end(),
                                 [&](const ConversationRecord& r) { return r.conversation == conversation_; });
        // The client's own pointer is dropped first, so erasing the record releases the last
        // reference and ends the conversation before the instance is uninitialized below.
        conversation_.reset();
        if (conv != record.conversations.end() && --conv->uses == 0) record.conversations.erase(conv);
    }
    if (--record.clients == 0) {
        if (record.instance != 0) backend_.Uninitialize(record.instance);
        Registry().erase(it);
    }
}

bool CDDEClient::Connect(std::string& errorText) {
    // Checked before anything else because DDE handles may only be used on the thread that made
    // them.
    if (std::this_thread::get_id() != thread_) {
        errorText = "Použití funkce DDE v jiném vlákně";
        return false;
    }
    if (conversation_) return true;
    std::lock_guard lock(registryLock);
    ThreadRecord& record = Registry()[thread_];
    if (record.instance == 0) {
        errorText = initError_;
        return false;
    }
    for (ConversationRecord& r : record.conversations) {
        if (SameName(r.service, service_) && SameName(r.topic, topic_)) {
            ++r.uses;
            conversation_ = r.conversation;
            return true;
        }
    }
    std::unique_ptr<IDdeConversation> opened = backend_.Connect(record.instance, service_, topic_, errorText);
    if (!opened) return false;
    conversation_ = std::move(opened);
    record.conversations.push_back({service_, topic_, conversation_, 1});
    return true;
}

IDdeConversation* CDDEClient::Conversation() const { return conversation_.get(); }

std::size_t CDDEClient::RegisteredThreads() {
    std::lock_guard lock(registryLock);
    return Registry().size();
}

std::size_t CDDEClient::OpenConversations() {
    std::lock_guard lock(registryLock);
    std::size_t n = 0;
    for (const auto& [id, record] : Registry()) n += record.conversations.size();
    return n;
}

}  // namespace quillon
