#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plcsim {

enum class FaultKind {
    Checksum,
    Index,
    Error,
    Silence,
    Close,
    Garbage,
    Delay,
    Star,
    Prefix,
    Lower,
    Split,
    Banner,
    Unplug
};

// One scripted fault: KIND[:ARG][@N | %N].
struct ScriptedFault {
    enum class When { Every, Once, EveryNth };
    FaultKind kind = FaultKind::Silence;
    unsigned arg = 0;  // sub-code for error, milliseconds for delay
    When when = When::Every;
    std::uint64_t n = 0;
    std::string text;  // as given, for messages
};

// Throws std::invalid_argument with a text that names the problem.
ScriptedFault ParseFault(const std::string& text);

// The syntax, as shown by --help.
extern const char* const kFaultHelp;

// What happens to the reply of one request frame; several faults may meet on the same frame.
struct FaultSet {
    bool checksum = false, index = false, silence = false, close = false, garbage = false;
    bool star = false, prefix = false, lower = false, split = false, banner = false;
    bool unplug = false;
    std::optional<std::uint8_t> error;
    unsigned delayMs = 0;
};

// The active faults, each with its own frame counter that starts when the fault is added.
// Thread-safe: faults are added from any thread and consumed by the I/O thread.
class FaultPlan {
public:
    void Add(ScriptedFault fault);
    void Clear();
    // Counts one answered request frame and returns the faults that hit it.
    FaultSet Next();

private:
    struct Active {
        ScriptedFault fault;
        std::uint64_t seen = 0;
    };
    std::mutex mutex_;
    std::vector<Active> active_;
};

}  // namespace plcsim
