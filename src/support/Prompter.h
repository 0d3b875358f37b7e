#pragma once
// The one seam between the program's flows and whoever answers them: the Qt dialogs, the
// command line, or a test script. Core code never prints; it asks its prompter.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/DlgProgressParam.h"

namespace quillon {

struct ConnectSettings;          // device/ConnectSettings.h
struct ValueSelectionRequest;    // config: the values of a meter configuration to tick
struct ArchiveTimesRequest;      // config: start time and intervals of a new archive
struct RecordCountRequest;       // config: number of records with its memory estimate

// error, notice, warning/question, information/question; the beep and picture follow from it.
enum class MsgKind { Error, Notice, Warning, Info };

// result: 1 first button, 0 second button or closed otherwise, 2 third button.
// closedByButton: a button (or Alt+F4 under noClose) ended the message.
struct MessageAnswer {
    int result = 0;
    bool closedByButton = false;
};

struct FileDialogSpec {
    std::string title;
    std::string filter;          // "Soubory (*.cfg)|*.cfg||"
    std::string defaultExt;      // without the dot
    std::filesystem::path initial;
    bool mustExist = false;      // open dialogs
    bool overwritePrompt = false;
};

struct ProgressBarState {
    unsigned low = 0, high = 100, pos = 0;
    bool error = false;          // the bar's error state (red)
};

// The meter information overview shown before a read-out; mode 1 value records, 2 change records.
struct MeterInfoRequest {
    std::string title;
    std::string text;
    int mode = 1;
    bool archiveOfValues = true; // in/out
};

struct ConnectDialogRequest {
    std::string title;
    bool tcpAllowed = false, ddeAllowed = false, usbAllowed = false;
    bool stationEditable = false;
};

class CPrompter {
public:
    virtual ~CPrompter() = default;

    // The message procedure: up to three buttons; `second`/`third` null when absent.
    virtual MessageAnswer Message(MsgKind kind, const std::string& text, const std::string& first,
                                  const std::string* second = nullptr, const std::string* third = nullptr,
                                  const std::string& title = {}, bool noClose = false) = 0;

    virtual std::optional<std::filesystem::path> OpenFile(const FileDialogSpec& dialog) = 0;
    virtual std::optional<std::filesystem::path> SaveFile(const FileDialogSpec& dialog) = 0;

    // Free text entry (a number or a list); nullopt when not confirmed.
    virtual std::optional<std::string> ChooseNumber(const std::string& title, const std::string& initial) = 0;
    // Choice from a list: nullopt cancelled, -1 confirmed without a selection, else the index.
    virtual std::optional<int> ComboSelect(const std::string& text, const std::vector<std::string>& entries,
                                           int preselected = -1) = 0;
    // The connection password (0..0xFFFFF); nullopt when not confirmed.
    virtual std::optional<std::uint32_t> AskPassword() = 0;
    virtual void DispText(const std::string& title, const std::string& text, bool selectAll) = 0;
    virtual bool MeterInfo(MeterInfoRequest& request) = 0;
    virtual bool EditConnectSettings(ConnectSettings& settings, const ConnectDialogRequest& request) = 0;
    virtual bool SelectValues(ValueSelectionRequest& request) = 0;
    virtual bool ArchiveTimes(ArchiveTimesRequest& request) = 0;
    virtual bool RecordCount(RecordCountRequest& request) = 0;

    // The main window's status line, archive counter ("archiv M/N") and progress bar.
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetArchiveCounter(const std::string& text) = 0;
    virtual void SetProgress(const ProgressBarState& state) = 0;

    // Runs `operation` on a worker thread behind a progress window titled `title` and returns
    // when it has ended; param.hwnd is the window while it runs.
    virtual void RunWithProgress(const std::string& title, CDlgProgressParam& param,
                                 ProgressOperation operation) = 0;

    // The internal-error box: "PROGRAM ERROR\nFile: '%s'\nLine: %u".
    virtual void ProgramError(const char* file, unsigned line) = 0;
    // The system message box, used only where the platform's own support fails to load.
    virtual void SystemError(const std::string& text) = 0;

    // Conveniences over Message.
    MessageAnswer Error(const std::string& text, const std::string& title = {}) {
        return Message(MsgKind::Error, text, "OK", nullptr, nullptr, title);
    }
    MessageAnswer Notice(const std::string& text) { return Message(MsgKind::Notice, text, "OK"); }
    // The error with "Opakovat" and "Konec" that every failed file opening shows; true to try again.
    bool AskRetry(const std::string& text) {
        const std::string end = "Konec";
        return Message(MsgKind::Error, text, "Opakovat", &end).result == 1;
    }
    MessageAnswer Ask(MsgKind kind, const std::string& text, const std::string& first, const std::string& second,
                      const std::string& title = {}, bool noClose = false) {
        return Message(kind, text, first, &second, nullptr, title, noClose);
    }
};

// Formats the internal-error text for `file` (its name only) and `line`.
std::string ProgramErrorText(const char* file, unsigned line);

}  // namespace quillon

#define QUILLON_PROGRAM_ERROR(prompter) (prompter).ProgramError(__FILE__, __LINE__)
