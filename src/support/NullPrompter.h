#pragma once
// A prompter that shows nothing and answers every question as if it was closed: for work whose
// failure is not told (the viewer's split read, which a parse that tells it then repeats), and a
// base for benchmarks and fuzz targets. Header-only.

#include "support/Prompter.h"

namespace quillon {

class CNullPrompter : public CPrompter {
public:
    MessageAnswer Message(MsgKind, const std::string&, const std::string&, const std::string*, const std::string*,
                          const std::string&, bool) override {
        return {};
    }
    std::optional<std::filesystem::path> OpenFile(const FileDialogSpec&) override { return {}; }
    std::optional<std::filesystem::path> SaveFile(const FileDialogSpec&) override { return {}; }
    std::optional<std::string> ChooseNumber(const std::string&, const std::string&) override { return {}; }
    std::optional<int> ComboSelect(const std::string&, const std::vector<std::string>&, int) override { return {}; }
    std::optional<std::uint32_t> AskPassword() override { return {}; }
    void DispText(const std::string&, const std::string&, bool) override {}
    bool MeterInfo(MeterInfoRequest&) override { return false; }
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

}  // namespace quillon
