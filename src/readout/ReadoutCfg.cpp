/*
 * Parses the read-out control file into a ReadoutCfg, and builds a starting control file from
 * connection settings. Reading takes two passes. First, each trimmed line from the reader goes
 * through ParseLine into a typed Entry, and unrecognised lines are dropped. Then the entries are
 * walked in order, so only those after the section header apply. Invalid entries, duplicates or
 * missing parts stop the read with a message. TCP addresses are accepted only as dotted IPv4, and
 * IsControlFileAddress applies the same test for callers choosing a connection.
 */
#include "readout/ReadoutCfg.h"

#include <cctype>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "support/TextCase.h"
#include "support/BufferedLineReader.h"
#include "support/CommentLineReader.h"
#include "support/StdioFileOE.h"

namespace quillon {

namespace {

// Bytes 1..32 count as blanks, so tabs and control characters separate tokens but a NUL byte does
// not. Trim still drops trailing NULs, because its back test uses <= 32.
bool IsBlank(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
    return s;
}

void SkipBlanks(std::string_view& s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
}


// A keyword at the start of `s`, followed by a blank or the end; consumes it.
bool TakeKeyword(std::string_view& s, std::string_view keyword) {
    if (s.size() < keyword.size() || !EqualNoCase(s.substr(0, keyword.size()), keyword)) return false;
    // The keyword must end at a blank or at the end of the text, so "-tovdevx" is not taken as
    // "-tovdev".
    if (s.size() > keyword.size() && static_cast<unsigned char>(s[keyword.size()]) > 32) return false;
    s.remove_prefix(keyword.size());
    return true;
}

// Decimal digits (at least one) with a value of at most `max`; consumes them.
std::optional<unsigned> TakeNumber(std::string_view& s, unsigned max) {
    std::size_t n = 0;
    unsigned long long v = 0;
    while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) {
        v = v * 10 + static_cast<unsigned>(s[n] - '0');
        // The limit is checked after each digit, so an overlong number fails instead of wrapping.
        // Example: with max 255, "256" fails at its third digit.
        if (v > max) return std::nullopt;
        ++n;
    }
    if (n == 0) return std::nullopt;
    s.remove_prefix(n);
    return static_cast<unsigned>(v);
}

enum class Kind { Section, Connection, Address, ArchSel, Archive };

// Holds one parsed line, with only the fields of its kind filled. A malformed line is kept with
// valid false, so the second pass reports it only if it falls inside the section.
struct Entry {
    Kind kind;
    bool valid = true;
    // connection
    ConnectSettings conn;
    bool askPassword = false;
    // address
    unsigned number = 0;
    // archive
    std::string path;
    unsigned line = 0;
};

// An IPv4 address a.b.c.d at the start of `s`; consumes it.
std::optional<std::string> TakeIpv4(std::string_view& s) {
    unsigned parts[4];
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (s.empty() || s.front() != '.') return std::nullopt;
            s.remove_prefix(1);
        }
        auto part = TakeNumber(s, 255);
        if (!part) return std::nullopt;
        parts[i] = *part;
    }
    return fmt::format("{}.{}.{}.{}", parts[0], parts[1], parts[2], parts[3]);
}

// "TCP a.b.c.d : port password" or "TCP listen : port password", after "-connection".
bool ParseTcp(std::string_view s, Entry& e) {
    SkipBlanks(s);
    ConnectSettings& c = e.conn;
    // "listen" needs no blank after it, so "listen:10001" is accepted.
    if (s.size() >= 6 && EqualNoCase(s.substr(0, 6), "listen")) {
        s.remove_prefix(6);
        c.tcpListenMode = 1;
        c.tcpIP.clear();
    } else {
        auto address = TakeIpv4(s);
        if (!address) return false;
        c.tcpListenMode = 0;
        c.tcpIP = *address;
    }
    SkipBlanks(s);
    if (s.empty() || s.front() != ':') return false;
    s.remove_prefix(1);
    SkipBlanks(s);
    auto port = TakeNumber(s, 65535);
    // A blank must follow the port because the password comes next. A port at the end of the line
    // fails.
    if (!port || s.empty() || !IsBlank(s.front())) return false;
    SkipBlanks(s);
    std::size_t n = 0;
    while (n < s.size() && !IsBlank(s[n])) ++n;
    std::string password(s.substr(0, n));
    s.remove_prefix(n);
    SkipBlanks(s);
    if (!s.empty()) return false;
    // "-ask" leaves the password to a prompt. Any other password must decode to a number below
    // 0x100000.
    if (password == "-ask") {
        e.askPassword = true;
    } else {
        std::uint32_t number = 0;
        if (password.empty() || !DecodePassword(password, number) || number >= 0x100000) return false;
        c.tcpPasswdNumber = number;
    }
    c.Type = ConnectSettings::TypeTcp;
    // The port is stored both as a number and as text in tcpService and tcpPort.
    c.tcpPortNumber = static_cast<int>(*port);
    c.tcpService = fmt::format("{}", *port);
    c.tcpPort = c.tcpService;
    return true;
}

std::optional<Entry> ParseLine(std::string_view line) {
    Entry e{};
    // Called only with non-empty trimmed text, so front() has a character to read.
    if (line.front() == '[') {
        if (!EqualNoCase(line, "[TZ8-MBUS]")) return std::nullopt;
        e.kind = Kind::Section;
        return e;
    }
    std::string_view s = line;
    if (TakeKeyword(s, "-connection")) {
        e.kind = Kind::Connection;
        SkipBlanks(s);
        if (s.size() >= 3 && EqualNoCase(s.substr(0, 3), "USB")) {  // anything after "USB" is ignored
            e.conn.Type = ConnectSettings::TypeUsb;
        } else if (TakeKeyword(s, "TCP")) {
            e.valid = ParseTcp(s, e);
        } else {
            e.valid = false;
        }
        return e;
    }
    if (TakeKeyword(s, "-tovdev")) {
        e.kind = Kind::Address;
        SkipBlanks(s);
        // A number too large for any counter is still a number: it is out of range, not missing.
        std::size_t digits = 0;
        while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) ++digits;
        // Valid means at least one digit, followed by a blank or the end of the line. Nothing
        // after the blank is checked.
        e.valid = digits > 0 && (digits == s.size() || IsBlank(s[digits]));
        e.number = 0;
        // Accumulation stops once the value passes 31, so a huge number cannot overflow yet still
        // reads as out of range. Example: "999" stops at 99.
        for (std::size_t i = 0; i < digits && e.number <= 31; ++i) e.number = e.number * 10 + (s[i] - '0');
        return e;
    }
    if (TakeKeyword(s, "-archsel")) {
        e.kind = Kind::ArchSel;
        return e;
    }
    if (std::isdigit(static_cast<unsigned char>(s.front()))) {
        auto n = TakeNumber(s, 0xFFFFFFFFu);
        SkipBlanks(s);
        // Archive numbers start at 1. A zero, a number above 32 bits or a missing "=" drops the
        // line silently.
        if (!n || *n == 0 || s.empty() || s.front() != '=') return std::nullopt;
        s.remove_prefix(1);
        SkipBlanks(s);
        if (s.empty() || s.front() != '"') return std::nullopt;
        s.remove_prefix(1);
        std::size_t close = s.find('"');
        if (close == std::string_view::npos) return std::nullopt;
        // The closing quote must end the line or be followed by a blank, and the path cannot
        // itself contain a quote.
        if (close + 1 < s.size() && !IsBlank(s[close + 1])) return std::nullopt;
        e.kind = Kind::Archive;
        // The number is stored zero-based: "1=..." becomes archive 0.
        e.number = *n - 1;
        e.path = std::string(s.substr(0, close));
        return e;
    }
    return std::nullopt;
}

}  // namespace

bool ReadReadoutCfg(const std::filesystem::path& path, std::string& errorText, int archiveType, ReadoutCfg& out) {
    errorText.clear();
    CStdioFileOE file;
    if (!file.OpenRegular(path)) {
        errorText = file.ErrorText();
        return false;
    }
    std::vector<Entry> entries;
    CommentLineReader reader;
    std::string line;
    for (unsigned lineNo = 1;; ++lineNo) {
        // A failed read is either a line longer than kMaxLineBytes or a read error; both abort.
        if (!reader.ReadCleanLine(file.Handle(), line)) {
            errorText = reader.TooLong() ? fmt::format("řádek {} je delší než {} bajtů, nejde o řídící soubor vyčtení.",
                                                       lineNo, kMaxLineBytes)
                                         : "chyba v průběhu čtení souboru.";
            return false;
        }
        std::string_view text = Trim(line);
        if (!text.empty()) {
            if (auto e = ParseLine(text)) {
                e->line = lineNo;
                entries.push_back(std::move(*e));
            }
        }
        if (reader.AtEnd()) break;
    }

    bool anySection = false;
    // Any section header at all is checked first, so the two messages can tell "no section" apart
    // from "no section for this type".
    for (const Entry& e : entries) anySection = anySection || e.kind == Kind::Section;
    if (!anySection) {
        errorText = "nebyla nalezena žádná sekce nastavení vyčtení archivu.";
        return false;
    }
    ReadoutCfg cfg;
    bool inSection = false, connection = false;
    for (const Entry& e : entries) {
        if (e.kind == Kind::Section) {
            // Only archive type 1 has a section header here. For any other type, inSection stays
            // false and the read fails below.
            if (archiveType != 1) continue;
            // A second header for the type is an error, not a merge.
            if (inSection) {
                errorText = "nalezeno více sekcí nastavení pro požadovaný typu archivu.";
                return false;
            }
            inSection = true;
            continue;
        }
        // Entries before the header are ignored.
        if (!inSection) continue;
        switch (e.kind) {
            case Kind::Address:
                if (!e.valid) {
                    errorText = "chyba v parametru adresy ZERoze.";
                    return false;
                }
                if (e.number > 31) {
                    errorText = "ZERoze adresa mimo platný rozsah.";
                    return false;
                }
                cfg.connection.qrspDevNumber = static_cast<int>(e.number);
                break;
            case Kind::Connection: {
                if (!e.valid) {
                    errorText = "chyba v parametru spojení.";
                    return false;
                }
                // The station from an earlier "-tovdev" survives the connection copy, so the two
                // lines can appear in either order.
                const int station = cfg.connection.qrspDevNumber;
                cfg.connection = e.conn;
                cfg.connection.qrspDevNumber = station;
                cfg.askPassword = e.askPassword;
                connection = true;
                break;
            }
            case Kind::ArchSel: cfg.archSel = true; break;
            case Kind::Archive:
                // A second line for the same archive number fails the whole read.
                for (const auto& a : cfg.archives) {
                    if (a.first == e.number) {
                        errorText = "pro jeden archiv nalezeno více definic.";
                        return false;
                    }
                }
                cfg.archives.emplace_back(e.number, e.path);
                // archiveLines stays parallel to archives, index for index.
                cfg.archiveLines.push_back(e.line);
                break;
            case Kind::Section: break;
        }
    }
    if (!inSection) {
        errorText = "nebyla nalezena sekce nastavení vyctení pro zadaný typ archivu.";
        return false;
    }
    if (cfg.archives.empty()) {
        errorText = "chybí specifikace cesty k souboru alespoň jednoho archivu.";
        return false;
    }
    if (!connection) {
        errorText = "chybí definice spojení.";
        return false;
    }
    out = std::move(cfg);
    return true;
}

bool IsControlFileAddress(std::string_view address) {
    // The whole string must be the address: TakeIpv4 consumes it and nothing may remain.
    return TakeIpv4(address) && address.empty();
}

std::string ControlFileAddressError(const std::string& address) {
    return fmt::format(
        "Adresu '{}' nelze uvést v řídícím souboru vyčtení: spojení TCP v něm musí mít adresu IPv4 ve tvaru a.b.c.d.",
        address);
}

std::string MakeReadoutCfgText(const ConnectSettings& s, bool askPassword) {
    std::string connection;
    if (s.Type == ConnectSettings::TypeUsb) {
        connection = "USB";
    } else {
        // The trailing space separates the port from the password, as ParseTcp requires.
        connection = fmt::format("TCP {}:{} ", s.tcpListenMode ? std::string("listen") : s.tcpIP, s.tcpService);
        connection += askPassword ? "-ask" : EncodePassword(s.tcpPasswdNumber);
    }
    std::string text = "[TZ8-MBUS]\r\n";
    text += "-connection " + connection + " ;parametry spojeni\r\n";
    text += fmt::format("-tovdev {} ;adresa automatu, hodnota 31 znamena prime spojeni\r\n", s.qrspDevNumber);
    text += ";-archsel ;povoluje nabidku volby cisla archivu k vycteni\r\n";
    // The parser accepts these empty-quoted lines as archives with an empty path.
    for (int i = 1; i <= 3; ++i) text += fmt::format("{}=\"\" ;cesta k CSV souboru archivu, vyplnena do uvozovek\r\n", i);
    return text;
}

}  // namespace quillon
