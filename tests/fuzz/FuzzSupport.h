#pragma once
// What the fuzz targets share: a prompter that answers nothing and shows nothing, and a
// temporary file per process for the readers that take a path.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "testsupport/NullPrompter.h"

namespace quillon::fuzz {

class CSilentPrompter : public test::CNullPrompter {
public:
    int answer = 0;  // to every question: 0 as if closed, 1 the first button
    MessageAnswer Message(MsgKind, const std::string& text, const std::string&, const std::string*,
                          const std::string*, const std::string&, bool) override {
        if (std::getenv("QUILLON_FUZZ_SHOW")) std::fprintf(stderr, "message: %s\n", text.c_str());
        return {answer, answer != 0};
    }
};

// Writes `bytes` to this process's file `name` (in the temporary folder) and returns its path.
std::filesystem::path WriteInput(std::string_view name, const std::uint8_t* data, std::size_t size);

}  // namespace quillon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
