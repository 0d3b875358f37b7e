// The archive CSV reader: the first byte picks the delimiter, the second the number of value
// slots; the rest is the file.

#include "FuzzSupport.h"
#include "readout/ArchiveCsv.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const char* const delimiters[] = {";", ",", "\t", "|", " ", ":", "::", "\xC4\x8D"};
    const std::string delimiter = delimiters[data[0] % 8];
    const unsigned slots = data[1] % 24;
    const auto path = fuzz::WriteInput("archive.csv", data + 2, size - 2);
    fuzz::CSilentPrompter prompter;
    ArchCsvState state;
    ParseArchiveCsv(path, state, slots, delimiter, prompter);
    std::uint16_t id;
    std::uint32_t time;
    ParseDataRow(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2), delimiter, id, time);
    return 0;
}
