/*
 * Registers the mem subcommands read, write and bit, which bind to one shared set of fields and
 * one CConnectionOptions, and runs whichever was parsed. Run checks every argument first, so a bad
 * one exits with 2 before any connection is opened. Then Open connects, and a failed PLC call
 * prints lastErrorText and exits with 1.
 */
#include "cli/MemCommand.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

#include "cli/CliPrompter.h"
#include "device/KVDev.h"
#include "device/ValueType.h"

namespace quillon::cli {

namespace {

// The keys must match the IsMember list of --type, because Run looks type_ up with at(), which
// throws on a missing key. The default "byte" covers bit, which has no --type.
const std::map<std::string, int> kTypes = {
    {"byte", VtByte}, {"word", VtWord}, {"int", VtInt}, {"longword", VtLongword}, {"longint", VtLongint}, {"float", VtFloat},
};

// Two hex digits a byte; blanks may stand between bytes.
bool ParseHexBytes(const std::vector<std::string>& parts, std::vector<std::uint8_t>& bytes) {
    // Digits gather across all parts, but each part must end on a byte boundary: {"0A 0B", "FF"}
    // gives 0A 0B FF, while {"0A0", "B"} fails. Empty or blank-only input fails through the empty
    // check at the end.
    std::string digits;
    for (const auto& part : parts) {
        for (std::size_t i = 0; i < part.size(); ++i) {
            const char c = part[i];
            if (c == ' ' || c == '\t') {
                if (digits.size() % 2) return false;  // a blank inside a byte
                continue;
            }
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
            digits += c;
        }
        if (digits.size() % 2) return false;
    }
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return !bytes.empty();
}

// Lines of "AAAAAAAA: HH HH ...", 16 bytes a line; half a megabyte prints in a few milliseconds.
void PrintHex(std::ostream& out, std::uint32_t address, const std::uint8_t* data, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // A full line is 58 characters: 8 address digits, the colon, 16 times a blank and two digits,
    // and the line end.
    text.reserve((count / 16 + 1) * 58);
    for (std::size_t i = 0; i < count; i += 16) {
        // The sum wraps at 32 bits, so lines read past 0xFFFFFFFF are labelled from 00000000 on.
        const auto at = static_cast<std::uint32_t>(address + i);
        for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(at >> shift) & 0xF];
        text += ':';
        for (std::size_t j = i; j < count && j < i + 16; ++j) {
            text += ' ';
            text += kDigits[data[j] >> 4];
            text += kDigits[data[j] & 0xF];
        }
        text += '\n';
    }
    out << text;
}

}  // namespace

CMemCommand::CMemCommand(CLI::App& app) {
    mem_ = app.add_subcommand("mem", "Reads and writes PLC memory and bits by address.");
    // Exactly one of read, write and bit must follow, so Run only has to find which one was
    // parsed.
    mem_->require_subcommand(1);
    const std::string typeHelp = "value type: byte, word, int, longword, longint or float";
    auto addType = [&](CLI::App* command) {
        command->add_option("--type", type_, typeHelp)->check(CLI::IsMember({"byte", "word", "int", "longword", "longint", "float"}));
    };

    read_ = mem_->add_subcommand("read", "Prints COUNT bytes from ADDR in memory order, as hex.");
    read_->add_option("ADDR", address_, "PLC address, decimal or 0x-hex")->required();
    read_->add_option("COUNT", count_, "number of bytes, decimal or 0x-hex")->required();
    addType(read_);

    write_ = mem_->add_subcommand("write", "Writes bytes given as hex (memory order) to ADDR.");
    write_->add_option("ADDR", address_, "PLC address, decimal or 0x-hex")->required();
    write_->add_option("HEXBYTES", hex_, "two hex digits a byte, blanks allowed between bytes")->required();
    addType(write_);

    bit_ = mem_->add_subcommand("bit", "Reads bit BIT of the byte at ADDR, or writes it when a value is given.");
    bit_->add_option("ADDR", address_, "PLC address, decimal or 0x-hex")->required();
    bit_->add_option("BIT", bitIndex_, "bit index, 0-7")->required();
    // VALUE is optional; when it is left empty, Run reads the bit instead of writing it.
    bit_->add_option("VALUE", bitValue_, "0 or 1")->check(CLI::IsMember({"0", "1"}));

    // All three subcommands share the same connection fields, since only one subcommand is parsed
    // per run.
    for (CLI::App* command : {read_, write_, bit_}) connection_.AddTo(*command);
}

bool CMemCommand::Parsed() const { return mem_->parsed(); }

int CMemCommand::Run() { return Run(std::cout, std::cerr); }

int CMemCommand::Run(std::ostream& out, std::ostream& err) {
    auto bad = [&](const std::string& text) {
        err << text << "\n";
        return 2;
    };
    std::uint64_t address = 0, count = 0, bit = 0;
    if (!ParseCliNumber(address_, 0xFFFFFFFF, address)) return bad("ADDR: expected a number up to 0xFFFFFFFF, got \"" + address_ + "\"");
    const int type = kTypes.at(type_);
    std::vector<std::uint8_t> bytes;
    // The count is at most 0x7FFFFFFF so that it fits the std::int32_t that ReadMemProgress takes.
    if (read_->parsed() && !ParseCliNumber(count_, 0x7FFFFFFF, count))
        return bad("COUNT: expected a number up to 0x7FFFFFFF, got \"" + count_ + "\"");
    if (write_->parsed() && !ParseHexBytes(hex_, bytes)) return bad("HEXBYTES: expected pairs of hex digits");
    // BIT is bounded by 255, the range of the std::uint8_t it is cast to before ReadBit or
    // WriteBit.
    if (bit_->parsed() && !ParseCliNumber(bitIndex_, 255, bit)) return bad("BIT: expected a bit index, got \"" + bitIndex_ + "\"");

    // On the real stderr the prompter draws its progress bar when that is a terminal.
    auto ownPrompter = &err == &std::cerr ? std::make_unique<CCliPrompter>() : std::make_unique<CCliPrompter>(err, false);
    CCliPrompter& prompter = *ownPrompter;
    std::unique_ptr<CKVDev> connection;
    std::string error;
    // Open's own codes pass through: 2 for a bad connection option, 1 when the PLC cannot be
    // reached.
    if (int rc = connection_.Open(prompter, connection, error)) {
        err << error << "\n";
        return rc;
    }
    const auto at = static_cast<std::uint32_t>(address);
    if (read_->parsed()) {
        auto data = connection->ReadMemProgress("čtení paměti...", at, static_cast<std::int32_t>(count), type, false,
                                                &prompter);
        if (!data) {
            err << connection->lastErrorText << "\n";
            return 1;
        }
        PrintHex(out, at, data.get(), count);
        return 0;
    }
    if (write_->parsed()) {
        if (!connection->WriteMemProgress("zápis paměti...", at, bytes.data(), static_cast<std::int32_t>(bytes.size()),
                                          type, false, &prompter)) {
            err << connection->lastErrorText << "\n";
            return 1;
        }
        return 0;
    }
    // Neither read nor write was parsed, and one subcommand is required, so this is bit.
    const auto index = static_cast<std::uint8_t>(bit);
    if (bitValue_.empty()) {
        int value = 0;
        if (!connection->ReadBit(at, index, value, false, nullptr)) {
            err << connection->lastErrorText << "\n";
            return 1;
        }
        out << value << "\n";
        return 0;
    }
    if (!connection->WriteBit(at, index, bitValue_ == "1", false, nullptr)) {
        err << connection->lastErrorText << "\n";
        return 1;
    }
    return 0;
}

}  // namespace quillon::cli
