// quillon-ddesrv: a DDE server (service "vudozu" unless named, topic "var") that relays memory
// items to a PLC over QRSP/TCP, as the PLC maker's DDE server relays them to the PLC.
//
//   quillon-ddesrv.exe [--service NAME] --tcp HOST:PORT [--password N]

// Asio's socket headers must come before <windows.h>.
#include "device/KVDevTcp.h"
#include "device/TickCount.h"

#include <windows.h>
#include <ddeml.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "DdeItemRelay.h"

namespace {

// Shared by OpenPlc and the DDE callback: plc is the live connection, replaced on every successful
// OpenPlc, and host, port and password come from the command line.
std::unique_ptr<quillon::CKVDevTcp> plc;
std::string plcHost, plcPort;
unsigned long plcPassword = 0;
DWORD instance = 0;
HSZ topicVar = nullptr;
bool trace = false;

// Connects to the PLC and reads its system information. False with the reason.
bool OpenPlc(std::string& error) {
    // Builds the connection on its own and stores it in plc only once it is open and has answered,
    // so a failed attempt leaves plc as it was.
    auto tcp = std::make_unique<quillon::CKVDevTcp>();
    tcp->SetPassword(static_cast<std::uint32_t>(plcPassword));
    bool up = tcp->Connect(plcHost, plcPort, 4000, error);
    const auto start = quillon::TickCountMs();
    // Connect may return before the link is open, so this polls every 50 ms and gives up after
    // 4000 ms in all.
    while (up && !tcp->IsOpen()) {
        tcp->Poll();
        if (tcp->HasFailed() || quillon::TickCountMs() - start > 4000) {
            error = tcp->SocketErrorText();
            up = false;
            break;
        }
        tcp->Wait(50);
    }
    if (!up) return false;
    tcp->lastActivity = quillon::TickCountMs();
    if (!tcp->RefreshInfo(false, nullptr)) {
        error = "reading the PLC's system information failed: " + tcp->lastErrorText;
        return false;
    }
    plc = std::move(tcp);
    return true;
}

HDDEDATA CALLBACK OnTransaction(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    switch (type) {
        case XTYP_CONNECT:
            // Accepts a conversation only on topic "var"; the comparison result becomes the TRUE
            // or FALSE that DDEML expects.
            return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(DdeCmpStringHandles(topic, topicVar) == 0));
        case XTYP_REQUEST: {
            // A null handle answers the request as not processed.
            if (format != CF_TEXT) return nullptr;
            char text[1024] = {};
            // Item names longer than 1023 characters are cut to fit the zero-filled buffer.
            DdeQueryStringA(instance, item, text, sizeof text, CP_WINANSI);
            std::string failure;
            auto reply = quillon::ddesrv::RelayDdeItem(*plc, text, failure);
            // The PLC serves one connection at a time: another client's connection ends this
            // one. The server dials again once, as a DDE server in front of a PLC does.
            if (!reply && !plc->IsOpen()) {
                std::string error;
                // There is one retry after redialing; if redialing fails, both reasons go into the
                // trace.
                if (OpenPlc(error)) reply = quillon::ddesrv::RelayDdeItem(*plc, text, failure);
                else failure += " / " + error;
            }
            if (trace) std::fprintf(stderr, "%s -> %s\n", text, reply ? reply->c_str() : failure.c_str());
            if (!reply) return nullptr;
            // The size counts the terminating NUL that CF_TEXT needs; DDEML copies the bytes, so
            // the local string may go.
            return DdeCreateDataHandle(instance, reinterpret_cast<LPBYTE>(const_cast<char*>(reply->c_str())),
                                       static_cast<DWORD>(reply->size() + 1), 0, item, CF_TEXT, 0);
        }
        default:
            return nullptr;
    }
}

int Usage() {
    std::fprintf(stderr, "usage: quillon-ddesrv.exe [--service NAME] --tcp HOST:PORT [--password N] [--trace]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string service = "vudozu";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--service" && i + 1 < argc) {
            service = argv[++i];
        } else if (arg == "--tcp" && i + 1 < argc) {
            const std::string hostPort = argv[++i];
            // The last colon splits host from port, so a host may itself contain colons; the port
            // text goes to Connect unchecked.
            const auto colon = hostPort.rfind(':');
            if (colon == std::string::npos || colon == 0) return Usage();
            plcHost = hostPort.substr(0, colon);
            plcPort = hostPort.substr(colon + 1);
        } else if (arg == "--password" && i + 1 < argc) {
            // Only leading digits count, and text without any gives password 0.
            plcPassword = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--trace") {
            trace = true;
        } else {
            return Usage();
        }
    }
    if (plcHost.empty() || service.empty()) return Usage();

    std::string error;
    // The PLC is dialed before the service is registered, so no client can reach a server that has
    // no PLC.
    if (!OpenPlc(error)) {
        std::fprintf(stderr, "quillon-ddesrv: cannot reach the PLC at %s:%s: %s\n", plcHost.c_str(), plcPort.c_str(),
                     error.c_str());
        return 1;
    }

    // The callback receives no notification transactions.
    if (DdeInitializeA(&instance, &OnTransaction, APPCLASS_STANDARD | CBF_SKIP_ALLNOTIFICATIONS, 0) !=
        DMLERR_NO_ERROR) {
        std::fprintf(stderr, "quillon-ddesrv: DDEML cannot be initialised\n");
        return 1;
    }
    HSZ serviceName = DdeCreateStringHandleA(instance, service.c_str(), CP_WINANSI);
    topicVar = DdeCreateStringHandleA(instance, "var", CP_WINANSI);
    if (!DdeNameService(instance, serviceName, nullptr, DNS_REGISTER)) {
        std::fprintf(stderr, "quillon-ddesrv: the service \"%s\" cannot be registered (DDE error 0x%04X)\n",
                     service.c_str(), DdeGetLastError(instance));
        return 1;
    }
    std::printf("quillon-ddesrv: service \"%s\" topic \"var\" ready\n", service.c_str());
    std::fflush(stdout);

    MSG msg;
    // DDEML delivers transactions through this thread's messages, so the loop must run; it ends on
    // WM_QUIT or an error.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    DdeNameService(instance, serviceName, nullptr, DNS_UNREGISTER);
    DdeUninitialize(instance);
    return 0;
}
