// DDE transactions per second through real DDEML: this program and quillon-ddesrv.exe (which
// relays to the simulated PLC over QRSP/TCP) under wine. scripts/test-windows.sh --bench starts
// both and names the server's service in QUILLON_DDE_SERVICE.
//
// Two shapes: single one-transaction reads, each its own call (what a read-out's many small
// calls are), and a 3000-byte write and read-back (104 transactions in two calls).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "device/KVDevDde.h"
#include "device/ValueType.h"

using namespace quillon;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

}  // namespace

int main() {
    const char* service = std::getenv("QUILLON_DDE_SERVICE");
    if (!service || !*service) {
        std::fprintf(stderr, "QUILLON_DDE_SERVICE names no DDE server\n");
        return 2;
    }
    CKVDevDde dev(service);
    std::string error;
    if (!dev.Open(error) || !dev.RefreshInfo(false, nullptr)) {
        std::fprintf(stderr, "no DDE connection: %s %s\n", error.c_str(), dev.lastErrorText.c_str());
        return 1;
    }

    constexpr int kCalls = 300;
    auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
        if (!dev.ReadMem(0x30000000 + 4 * (i % 64), 4, VtByte, false, nullptr)) {
            std::fprintf(stderr, "read %d failed: %s\n", i, dev.lastErrorText.c_str());
            return 1;
        }
    }
    const double single = Seconds(start);
    const unsigned singleRetries = dev.retries.load();

    std::vector<std::uint8_t> bytes(3000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    constexpr int kRounds = 3;
    start = Clock::now();
    for (int r = 0; r < kRounds; ++r) {
        if (!dev.WriteMem(0x30000100, bytes.data(), 3000, VtByte, false, nullptr) ||
            !dev.ReadMem(0x30000100, 3000, VtByte, false, nullptr)) {
            std::fprintf(stderr, "3000-byte round %d failed: %s\n", r, dev.lastErrorText.c_str());
            return 1;
        }
    }
    const double bulk = Seconds(start);
    // A 3000-byte write is 56 write transactions and 55 one-byte reads between them; the read
    // back is 48 transactions.
    constexpr int kBulkTransactions = kRounds * (56 + 55 + 48);
    std::printf("single reads: %d transactions in %.3f s = %.0f per second, %u repeated\n", kCalls, single,
                kCalls / single, singleRetries);
    std::printf("3000 bytes written and read back: %d transactions in %.3f s = %.0f per second (%.3f s a round), "
                "%u repeated\n",
                kBulkTransactions, bulk, kBulkTransactions / bulk, bulk / kRounds, dev.retries.load() - singleRetries);
    return 0;
}
