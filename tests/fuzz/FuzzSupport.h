#pragma once
// What the fuzz targets share: a prompter that answers nothing and shows nothing, and a
// temporary file per process for the readers that take a path.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "support/Prompter.h"

namespace quillon::fuzz {

class CSilentPrompter : public CPrompter {
public:
    int answer = 0;  // to every question: 0 as if closed, 1 the first button
    MessageAnswer Message(MsgKind, const std::string& text, const std::string&, const std::string*,
                          const std::string*, const std::string&, bool) override {
        if (std::getenv("QUILLON_FUZZ_SHOW")) std::fprintf(stderr, "message: %s\n", text.c_str());
        return {answer, answer != 0};
    }
    std::optional<std::filesystem::path> OpenFile(const FileDialogSpec&) override { return std::nullopt; }
    std::optional<std::filesystem::path> SaveFile(const FileDialogSpec&) override { return std::nullopt; }
    std::optional<std::string> ChooseNumber(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<int> ComboSelect(const std::string&, const std::vector<std::string>&, int) override {
        return std::nullopt;
    }
    std::optional<std::uint32_t> AskPassword() override { return std::nullopt; }
    void DispText(const std::string&, const std::string&, bool) override {}
    bool MeterInfo(MeterInfoRequest&) override { return true; }
    bool EditConnectSettings(ConnectSettings&, const ConnectDialogRequest&) override { return false; }
    bool SelectValues(ValueSelectionRequest&) override { return false; }
    bool ArchiveTimes(ArchiveTimesRequest&) override { return false; }
    bool RecordCount(RecordCountRequest&) override { return false; }
    void SetStatus(const std::string&) override {}
    void SetArchiveCounter(const std::string&) override {}
    void SetProgress(const ProgressBarState&) override {}
    void RunWithProgress(const std::string&, CDlgProgressParam& param, ProgressOperation operation) override {
        operation(&param);
    }
    void ProgramError(const char*, unsigned) override {}
    void SystemError(const std::string&) override {}
};

// Writes `bytes` to this process's file `name` (in the temporary folder) and returns its path.
std::filesystem::path WriteInput(std::string_view name, const std::uint8_t* data, std::size_t size);

}  // namespace quillon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
