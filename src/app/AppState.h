#pragma once
// What the main window owns and its tasks share: the settings, the control-file path, the
// selected archive type and the flags of a running task.

#include <atomic>
#include <functional>
#include <string>

#include "app/AppSettings.h"
#include "device/ConnectSettings.h"

namespace quillon {

class CKVDev;
class CPrompter;
class IConnTickSource;

struct CAppState {
    explicit CAppState(CPrompter& p) : prompter(p) {}

    CPrompter& prompter;
    AppSettings appSettings;
    ConnectSettings connectSettings = ConnectSettings::StartupDefaults();
    std::string controlFilePath;          // from the command line; used on the first attempt only
    int archiveType = 1;
    std::atomic<int> stopRequest{0};      // the user asked to stop (closing the program, Ctrl+C)
    std::atomic<bool> communicating{false};
    bool newRecordsSaved = false;
    std::string rememberedSettingsFile;   // the archive settings file last added to
    ConnectSettings cfgTextSettings;      // the connection last used for a control-file text
    IConnTickSource* tickSource = nullptr;  // keeps an idle TCP connection alive
    std::string listenAddress;            // listen mode on this local address only (empty: all)
    unsigned flashSettleMs = 1000;
    unsigned pauseSettleMs = 50;  // the wait after pausing an archive, for the PLC to finish a record
    // How long a task waits for another read-out or upload of the same file or PLC to end.
    unsigned lockWaitSeconds = 0;
    // Called with every connection a task opens (e.g. to trace its frames).
    std::function<void(CKVDev&)> onConnectionOpened;

    // Loads both settings files; the start-up values stay where a file is missing or broken.
    void LoadSettings();
};

}  // namespace quillon
