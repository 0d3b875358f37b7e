/*
 * Builds the sentence shown when a connection cannot be opened. ConnectSettings::Type chooses a
 * clause naming the kind of connection and its target, and the reason is appended when one is
 * given.
 */
#include "device/ConnectionFailureText.h"

#include <fmt/format.h>

namespace quillon {

std::string ConnectionFailureText(const ConnectSettings& s, const std::string& reason) {
    std::string what;
    switch (s.Type) {
        case ConnectSettings::TypeTcp:
            if (s.tcpListenMode) {
                what = fmt::format("čekání na spojení automatu na portu {} se nezdařilo", s.tcpService);
            } else {
                // An address containing ':' is taken as IPv6 and bracketed so the port stays
                // distinct, e.g. "::1" with service "502" gives "[::1]:502".
                const bool ipv6 = s.tcpIP.find(':') != std::string::npos;
                what = fmt::format("spojení s {}{}{}:{} se nezdařilo", ipv6 ? "[" : "", s.tcpIP, ipv6 ? "]" : "",
                                   s.tcpService);
            }
            break;
        case ConnectSettings::TypeUsb: what = "spojení s automatem přes USB se nezdařilo"; break;
        case ConnectSettings::TypeDde: what = fmt::format("spojení přes DDE server '{}' se nezdařilo", s.ddeService); break;
        default: what = "spojení s automatem se nezdařilo"; break;
    }
    // An empty reason ends the clause with a period instead of ": reason".
    return reason.empty() ? what + "." : what + ": " + reason;
}

}  // namespace quillon
