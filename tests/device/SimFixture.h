/*
 * Starts a simulated PLC on the loopback address and opens a TCP connection to it through
 * OpenConnection, for tests to derive from. SetUp starts the simulator before each test, so sim is
 * set when a test body runs. Open must follow StartSim, because it reads the simulator's port. The
 * fixture owns the connection and Open hands it back as its TCP type after a first RefreshInfo.
 */
#pragma once
// A simulated PLC on 127.0.0.1 (ephemeral port) and a TCP connection to it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/ConnectSettings.h"
#include "device/KVDevTcp.h"
#include "device/OpenConnection.h"
#include "sim/PlcSim.h"
#include "testsupport/ScriptedPrompter.h"

namespace quillon::test {

inline ConnectSettings TcpClientSettings(std::uint16_t port, std::uint32_t password = 0) {
    ConnectSettings s;
    s.Type = ConnectSettings::TypeTcp;
    s.tcpIP = "127.0.0.1";
    s.tcpPortNumber = port;
    // The port is set both as a number and as text, and the same text serves as tcpPort and
    // tcpService.
    s.tcpPort = s.tcpService = std::to_string(port);
    s.tcpPasswdNumber = password;
    return s;
}

class SimConnection : public ::testing::Test {
protected:
    std::unique_ptr<plcsim::PlcSim> sim;
    std::unique_ptr<CKVDev> connection;
    CScriptedPrompter prompter;

    void StartSim(plcsim::SimConfig config = {}) {
        sim = std::make_unique<plcsim::PlcSim>(config);
        sim->Start();
    }

    CKVDevTcp& Open(std::uint32_t password = 0) {
        std::string error;
        EXPECT_TRUE(OpenConnection(error, prompter, TcpClientSettings(sim->Port(), password), connection)) << error;
        auto* tcp = dynamic_cast<CKVDevTcp*>(connection.get());
        EXPECT_TRUE(tcp && tcp->IsOpen());
        // Open shortens the reply time-out only after OpenConnection has succeeded, so the opening
        // itself still runs with the connection's own time-out.
        tcp->replyTimeoutMs = 400;  // the silent faults end quickly
        EXPECT_TRUE(tcp->RefreshInfo(false, nullptr)) << tcp->lastErrorText;
        return *tcp;
    }

    void SetUp() override { StartSim(); }
};

}  // namespace quillon::test
