#pragma once
// A DDE server in a script: records every item asked for and answers each from a function.

#include <functional>
#include <string>
#include <vector>

#include "device/DdeConversation.h"

namespace quillon::test {

struct DdeAnswer {
    bool ok = true;
    std::string reply;
    unsigned error = 0;
};

class CScriptedDde : public IDdeBackend {
public:
    // Answers each item; by default every item is answered "OK".
    std::function<DdeAnswer(const std::string& item)> answer = [](const std::string&) { return DdeAnswer{true, "OK"}; };
    std::vector<std::string> items;
    std::vector<int> timeouts;          // the time-out of each transaction, ms
    std::vector<std::string> connects;  // "service|topic" of each conversation opened
    std::vector<int> waits;             // what each LetMessagesRun was asked to wait, ms
    int instances = 0;                  // DDE instances alive
    unsigned connectError = 0;          // nonzero: no conversation comes up, with this text

    std::uint32_t Initialize(std::string&) override { return static_cast<std::uint32_t>(++instances); }
    bool Uninitialize(std::uint32_t) override {
        --instances;
        return true;
    }
    std::unique_ptr<IDdeConversation> Connect(std::uint32_t, const std::string& service, const std::string& topic,
                                              std::string& errorText) override;

private:
    class Conversation;
};

class CScriptedDde::Conversation : public IDdeConversation {
public:
    explicit Conversation(CScriptedDde& owner) : owner_(owner) {}
    bool Request(const std::string& item, int timeoutMs, std::string& reply, unsigned& error) override {
        owner_.items.push_back(item);
        owner_.timeouts.push_back(timeoutMs);
        DdeAnswer a = owner_.answer(item);
        reply = a.reply;
        error = a.error;
        return a.ok;
    }
    void LetMessagesRun(int waitMs) override { owner_.waits.push_back(waitMs); }

private:
    CScriptedDde& owner_;
};

inline std::unique_ptr<IDdeConversation> CScriptedDde::Connect(std::uint32_t, const std::string& service,
                                                               const std::string& topic, std::string& errorText) {
    if (connectError) {
        errorText = "Chyba spojení s DDE serverem";
        return nullptr;
    }
    connects.push_back(service + "|" + topic);
    return std::make_unique<Conversation>(*this);
}

}  // namespace quillon::test
