/*
 * Reads and writes the memory image as text: a fixed header line, address-led hex lines, then
 * "end". Loading fills a fresh PlcMemory with the same map and replaces the caller's memory only
 * once the whole file has checked out. Parse errors travel as Broken and come out as one
 * runtime_error naming the line. Saving skips zero blocks and trailing zeros and writes through a
 * synced temporary file that is renamed into place.
 */
#include "sim/StateFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace plcsim {
namespace {

constexpr const char* kHeader = "quillon-plcsim state 1";
// The most bytes one data line holds, both when writing and when checking a line on load.
constexpr std::size_t kLineBytes = 16;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct Broken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "AAAAAAAA: XX XX ..." -> address and bytes.
void ParseDataLine(const std::string& line, std::uint32_t& address, std::vector<std::uint8_t>& bytes) {
    // The address takes columns 0 to 7 and the colon column 8, so the shortest line is 9
    // characters.
    if (line.size() < 9 || line[8] != ':') throw Broken("expected \"ADDRESS: BYTES\"");
    address = 0;
    for (int i = 0; i < 8; ++i) {
        const int v = HexValue(line[i]);
        if (v < 0) throw Broken("the address is not 8 hex digits");
        address = address << 4 | unsigned(v);
    }
    bytes.clear();
    std::size_t i = 9;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        // A byte needs two hex digits followed by a space or the end of the line: "0A1" and a lone
        // trailing "A" both fail.
        const int hi = HexValue(line[i]), lo = i + 1 < line.size() ? HexValue(line[i + 1]) : -1;
        if (hi < 0 || lo < 0 || (i + 2 < line.size() && line[i + 2] != ' '))
            throw Broken("bytes must be two hex digits each");
        bytes.push_back(std::uint8_t(hi << 4 | lo));
        i += 2;
    }
    // An address with no bytes, such as "30000000:", is rejected.
    if (bytes.empty() || bytes.size() > kLineBytes) throw Broken("a line holds 1 to 16 bytes");
}

}  // namespace

bool LoadStateFile(const std::string& path, PlcMemory& memory) {
    std::error_code ec;
    // Only a file known to be absent returns false; if the check itself fails, the open below
    // fails and throws.
    if (!std::filesystem::exists(path, ec) && !ec) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open state file \"" + path + "\": " + std::strerror(errno));
    PlcMemory loaded(memory.Map());
    std::string line;
    int number = 0;
    bool header = false, ended = false;
    try {
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!header) {
                if (line != kHeader)
                    throw Broken(std::string("not a simulator state file (the first line must be \"") +
                                 kHeader + "\")");
                header = true;
                continue;
            }
            // Blank and comment lines are skipped even after "end", so only data after it is
            // refused.
            if (line.empty() || line[0] == '#') continue;
            if (ended) throw Broken("text after \"end\"");
            if (line == "end") {
                ended = true;
                continue;
            }
            std::uint32_t address;
            std::vector<std::uint8_t> bytes;
            ParseDataLine(line, address, bytes);
            // Turns Write's out_of_range into Broken so the message carries the line number.
            try {
                loaded.Write(address, bytes);
            } catch (const std::out_of_range&) {
                throw Broken("the address range is outside this device's memory map");
            }
        }
        if (!header) throw Broken("the file is empty");
        if (!ended) throw Broken("the file ends without \"end\" (cut short?)");
    } catch (const Broken& e) {
        throw std::runtime_error("state file \"" + path + "\" is broken, line " +
                                 std::to_string(std::max(number, 1)) + ": " + e.what() +
                                 "; refusing to start (the file is left as it is)");
    }
    memory = std::move(loaded);
    return true;
}

void SaveStateFile(const std::string& path, const PlcMemory& memory) {
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write state file \"" + temp + "\": " + std::strerror(errno));
    std::fprintf(f,
                 "%s\n# PLC memory in memory order, 16 bytes a line at most; zeros at the end of a line and "
                 "lines of zeros are left out.\n",
                 kHeader);
    memory.ForEachImage([&](std::uint32_t base, const std::vector<std::uint8_t>& image) {
        for (std::size_t offset = 0; offset < image.size(); offset += kLineBytes) {
            const std::size_t n = std::min(kLineBytes, image.size() - offset);
            const auto from = image.begin() + offset;
            if (std::all_of(from, from + n, [](std::uint8_t b) { return b == 0; })) continue;
            std::size_t used = n;
            while (from[used - 1] == 0) --used;
            std::fprintf(f, "%08X:", unsigned(base + offset));
            for (std::size_t i = 0; i < used; ++i) std::fprintf(f, " %02X", from[i]);
            std::fputc('\n', f);
        }
    });
    std::fputs("end\n", f);
    // fsync puts the bytes on disk before the rename can expose them; errno is saved before fclose
    // can change it.
    const bool written = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    const int error = errno;
    // On any write failure the temporary file is removed and the file at path stays as it was.
    if (std::fclose(f) != 0 || !written) {
        std::remove(temp.c_str());
        throw std::runtime_error("cannot write state file \"" + temp + "\": " + std::strerror(error));
    }
    // The rename replaces path in one step, so a reader finds either the old file or the complete
    // new one.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        std::remove(temp.c_str());
        throw std::runtime_error("cannot rename \"" + temp + "\" to \"" + path + "\": " + std::strerror(e));
    }
}

}  // namespace plcsim
