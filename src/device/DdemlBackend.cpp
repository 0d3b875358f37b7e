// The system's DDE support: DDEML on Windows; elsewhere every attempt says that DDE needs Windows.

#include "device/DdeConversation.h"
#include "device/DdeErrorText.h"

#ifdef _WIN32
#include <windows.h>
#include <ddeml.h>

#include <fmt/format.h>
#endif

namespace quillon {

#ifdef _WIN32

namespace {

// The instance is client-only, so the callback serves nothing and returns null for every
// transaction.
HDDEDATA CALLBACK IgnoreTransactions(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

// Converts from the ANSI code page to UTF-16 in two calls: the first measures, the second fills.
// Empty text returns at once without a system call.
std::wstring FromAnsi(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// Owns the conversation and the service and topic string handles made for it. The destructor
// disconnects, then frees both handles with the instance that created them.
class CDdemlConversation : public IDdeConversation {
public:
    CDdemlConversation(DWORD instance, HSZ service, HSZ topic, HCONV conversation)
        : instance_(instance), service_(service), topic_(topic), conversation_(conversation) {}
    ~CDdemlConversation() override {
        DdeDisconnect(conversation_);
        DdeFreeStringHandle(instance_, service_);
        DdeFreeStringHandle(instance_, topic_);
    }

    bool Request(const std::string& item, int timeoutMs, std::string& reply, unsigned& error) override {
        // What the server's answers to the last transaction left queued; without it wine's DDEML
        // refuses the next request more often (the caller repeats a refused one).
        LetMessagesRun(0);
        const std::wstring wide = FromAnsi(item);
        HSZ hszItem = DdeCreateStringHandleW(instance_, wide.c_str(), CP_WINUNICODE);
        if (!hszItem) {
            error = DdeGetLastError(instance_);
            return false;
        }
        // A synchronous request in CF_TEXT that waits up to timeoutMs; a null result means
        // failure, and DdeGetLastError gives its code.
        HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation_, hszItem, CF_TEXT, XTYP_REQUEST,
                                             static_cast<DWORD>(timeoutMs), nullptr);
        // The item handle is freed right after the transaction, whether or not it succeeded.
        DdeFreeStringHandle(instance_, hszItem);
        if (!data) {
            error = DdeGetLastError(instance_);
            return false;
        }
        // The buffer is 257 zeroed bytes and at most 256 are copied, so a zero always ends it.
        // Replies longer than 256 characters are cut there.
        char buffer[257] = {};
        DdeGetData(data, reinterpret_cast<LPBYTE>(buffer), 256, 0);
        DdeFreeDataHandle(data);
        reply.assign(buffer);
        return true;
    }

    // Drains the queue, then waits for new input for whatever remains of waitMs and drains again.
    // With 0 it drains once and stops. With 50, after a drain ending at 20 ms, it waits at most 30
    // ms.
    void LetMessagesRun(int waitMs) override {
        const DWORD start = GetTickCount();
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            // Unsigned subtraction keeps the elapsed time correct across a wrap of the tick count.
            const DWORD elapsed = GetTickCount() - start;
            if (static_cast<int>(elapsed) >= waitMs) break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(waitMs) - elapsed, QS_ALLINPUT);
        }
    }

private:
    DWORD instance_;
    HSZ service_;
    HSZ topic_;
    HCONV conversation_;
};

class CDdemlBackend : public IDdeBackend {
public:
    // On failure the DDEML return code is reported in hex and 0 is returned, the value IDdeBackend
    // uses for no instance.
    std::uint32_t Initialize(std::string& errorText) override {
        DWORD instance = 0;
        const UINT rc = DdeInitializeW(&instance, &IgnoreTransactions, APPCLASS_STANDARD | APPCMD_CLIENTONLY, 0);
        if (rc != DMLERR_NO_ERROR) {
            errorText = fmt::format("Selhala inicializace DDEML (kod 0x{:04x}).", rc);
            return 0;
        }
        return instance;
    }

    bool Uninitialize(std::uint32_t instance) override { return DdeUninitialize(instance) != FALSE; }

    std::unique_ptr<IDdeConversation> Connect(std::uint32_t instance, const std::string& service,
                                              const std::string& topic, std::string& errorText) override {
        const std::wstring s = FromAnsi(service), t = FromAnsi(topic);
        HSZ hszService = DdeCreateStringHandleW(instance, s.c_str(), CP_WINUNICODE);
        HSZ hszTopic = DdeCreateStringHandleW(instance, t.c_str(), CP_WINUNICODE);
        // DdeConnect is attempted only when both string handles were made. On failure only the
        // handles that exist are freed. On success the conversation object takes ownership of
        // them.
        HCONV conversation = hszService && hszTopic ? DdeConnect(instance, hszService, hszTopic, nullptr) : nullptr;
        if (!conversation) {
            errorText = DdeErrorText(DdeGetLastError(instance));
            if (hszService) DdeFreeStringHandle(instance, hszService);
            if (hszTopic) DdeFreeStringHandle(instance, hszTopic);
            return nullptr;
        }
        return std::make_unique<CDdemlConversation>(instance, hszService, hszTopic, conversation);
    }
};

}  // namespace

// One backend object for the whole process; each thread's state lives in the instance ids it
// returns.
IDdeBackend& SystemDdeBackend() {
    static CDdemlBackend backend;
    return backend;
}

#else

namespace {

// Every Initialize fails with kDdeNeedsWindows, so each CDDEClient stores that as its reason.
// Uninitialize reports success because there is nothing to end.
class CNoDdeBackend : public IDdeBackend {
public:
    std::uint32_t Initialize(std::string& errorText) override {
        errorText = kDdeNeedsWindows;
        return 0;
    }
    bool Uninitialize(std::uint32_t) override { return true; }
    std::unique_ptr<IDdeConversation> Connect(std::uint32_t, const std::string&, const std::string&,
                                              std::string& errorText) override {
        errorText = kDdeNeedsWindows;
        return nullptr;
    }
};

}  // namespace

IDdeBackend& SystemDdeBackend() {
    static CNoDdeBackend backend;
    return backend;
}

#endif

}  // namespace quillon
