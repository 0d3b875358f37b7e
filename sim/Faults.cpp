/*
 * Parses fault specifications from text and decides, frame by frame, which faults apply to a
 * reply. ParseFault splits a text into a kind, an optional argument and an optional '@' or '%'
 * frame number, and throws invalid_argument on anything malformed. FaultPlan keeps the active
 * faults with a frame counter each. Every Next call counts one more frame for every fault, merges
 * the ones that hit into a FaultSet and drops one-shot faults whose frame has passed. Add, Clear
 * and Next take the same mutex.
 */
#include "sim/Faults.h"

#include <algorithm>
#include <stdexcept>

namespace plcsim {
namespace {

// takesArg makes ":ARG" required for that kind and forbidden for the others.
struct KindName {
    const char* name;
    FaultKind kind;
    bool takesArg;
};
constexpr KindName kKinds[] = {
    {"checksum", FaultKind::Checksum, false}, {"index", FaultKind::Index, false},
    {"error", FaultKind::Error, true},        {"silence", FaultKind::Silence, false},
    {"close", FaultKind::Close, false},       {"garbage", FaultKind::Garbage, false},
    {"delay", FaultKind::Delay, true},        {"star", FaultKind::Star, false},
    {"prefix", FaultKind::Prefix, false},     {"lower", FaultKind::Lower, false},
    {"split", FaultKind::Split, false},       {"banner", FaultKind::Banner, false},
    {"unplug", FaultKind::Unplug, false},
};

// Whole text as an unsigned number: decimal, or hexadecimal with "0x".
std::optional<std::uint64_t> Number(const std::string& text) {
    // Empty text gives nothing, so a bare "@" or "error:" is rejected.
    if (text.empty()) return std::nullopt;
    int base = 10;
    std::size_t start = 0;
    // A bare "0x" is too short to count as hexadecimal, so it is read as decimal and fails at the
    // 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) base = 16, start = 2;
    std::uint64_t value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // A value that would pass UINT64_MAX is rejected instead of wrapping around.
        if (value > (UINT64_MAX - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

[[noreturn]] void Bad(const std::string& text, const std::string& why) {
    throw std::invalid_argument("bad fault \"" + text + "\": " + why);
}

}  // namespace

const char* const kFaultHelp =
    "Faults: KIND[:ARG][@N | %N]. @N: once, at the N-th request frame counted from when the\n"
    "fault was added (1-based); %N: every N-th frame; neither: every frame. Frames addressed to\n"
    "another station do not count. KIND is one of\n"
    "  checksum      wrong reply checksum\n"
    "  index         the reply carries the previous index\n"
    "  error:SUB     error reply '?' with PLC sub-code SUB (0x hexadecimal or decimal)\n"
    "  silence       no reply\n"
    "  close         close the connection instead of replying\n"
    "  garbage       bytes outside the protocol's alphabet instead of the reply\n"
    "  delay:MS      the reply MS milliseconds late\n"
    "  star          an extra '*' reply (no index) before the real one\n"
    "  prefix        a station prefix (\"@XX\", this station) before the reply\n"
    "  lower         lower-case hex digits\n"
    "  split         the reply in two writes a few ms apart\n"
    "  banner        a '>' text line, sent on its own, before the reply\n"
    "  unplug        USB: the device is gone instead of replying; its feature reports fail\n"
    "                until it is opened again (over TCP: as close)\n"
    "Example: --fault checksum@3 --fault delay:500%10 --fault error:0x59@1";

ScriptedFault ParseFault(const std::string& text) {
    ScriptedFault fault;
    fault.text = text;
    std::string body = text;
    // Everything after the first '@' or '%' must be a number. For "error:0x59@1", n becomes 1 and
    // the body becomes "error:0x59".
    const auto mark = body.find_first_of("@%");
    if (mark != std::string::npos) {
        const auto n = Number(body.substr(mark + 1));
        // Zero is refused: with '@' it would never hit, and with '%' Next would take a modulo by
        // zero.
        if (!n || *n == 0)
            Bad(text, "the frame number after '" + std::string(1, body[mark]) + "' must be 1 or more");
        fault.when = body[mark] == '@' ? ScriptedFault::When::Once : ScriptedFault::When::EveryNth;
        fault.n = *n;
        body.resize(mark);
    }
    const auto colon = body.find(':');
    // With no colon, substr up to npos keeps the whole body as the name.
    const std::string name = body.substr(0, colon);
    const auto kind =
        std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindName& k) { return name == k.name; });
    if (kind == std::end(kKinds)) Bad(text, "unknown kind \"" + name + "\"");
    fault.kind = kind->kind;
    if (kind->takesArg) {
        if (colon == std::string::npos) Bad(text, name + " needs an argument (" + name + ":VALUE)");
        const auto value = Number(body.substr(colon + 1));
        // Error and Delay, the only kinds that take an argument in the table, reject a missing or
        // out-of-range value here, so the value read below is present.
        if (fault.kind == FaultKind::Error && (!value || *value > 0xFF))
            Bad(text, "the sub-code must be 0..0xFF");
        if (fault.kind == FaultKind::Delay && (!value || *value > 600000))
            Bad(text, "the delay must be 0..600000 ms");
        fault.arg = unsigned(*value);
    } else if (colon != std::string::npos) {
        Bad(text, name + " takes no argument");
    }
    return fault;
}

void FaultPlan::Add(ScriptedFault fault) {
    std::lock_guard lock(mutex_);
    active_.push_back({std::move(fault), 0});
}

void FaultPlan::Clear() {
    std::lock_guard lock(mutex_);
    active_.clear();
}

FaultSet FaultPlan::Next() {
    FaultSet set;
    std::lock_guard lock(mutex_);
    // With no faults the set stays all clear and no counter exists to advance.
    if (active_.empty()) return set;
    for (Active& a : active_) {
        // seen counts every frame since the fault was added, including frames where it does not
        // hit.
        ++a.seen;
        const ScriptedFault& s = a.fault;
        // Example: "%10" hits at seen 10, 20, 30 and so on; "@3" hits only at seen 3.
        const bool hit = s.when == ScriptedFault::When::Every ||
                         (s.when == ScriptedFault::When::Once && a.seen == s.n) ||
                         (s.when == ScriptedFault::When::EveryNth && a.seen % s.n == 0);
        if (!hit) continue;
        switch (s.kind) {
            case FaultKind::Checksum:
                set.checksum = true;
                break;
            case FaultKind::Index:
                set.index = true;
                break;
            case FaultKind::Error:
                // When several error faults hit on one frame, the one listed last sets the
                // sub-code.
                set.error = std::uint8_t(s.arg);
                break;
            case FaultKind::Silence:
                set.silence = true;
                break;
            case FaultKind::Close:
                set.close = true;
                break;
            case FaultKind::Garbage:
                set.garbage = true;
                break;
            case FaultKind::Delay:
                // Delays that hit on the same frame combine to the longest one, not the sum.
                set.delayMs = std::max(set.delayMs, s.arg);
                break;
            case FaultKind::Star:
                set.star = true;
                break;
            case FaultKind::Prefix:
                set.prefix = true;
                break;
            case FaultKind::Lower:
                set.lower = true;
                break;
            case FaultKind::Split:
                set.split = true;
                break;
            case FaultKind::Banner:
                set.banner = true;
                break;
            case FaultKind::Unplug:
                set.unplug = true;
                break;
        }
    }
    // A one-shot fault is removed once its counter has reached its frame, so it fires only once.
    std::erase_if(active_, [](const Active& a) {
        return a.fault.when == ScriptedFault::When::Once && a.seen >= a.fault.n;
    });
    return set;
}

}  // namespace plcsim
