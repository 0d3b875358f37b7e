/*
 * Builds the text of a read-out control file from a connection the user picks in the dialog, and
 * shows it. The connection kept in the app state seeds the dialog. It is overwritten only after
 * the text is made, so a cancel or a rejected address leaves it unchanged. Only archive type 1
 * gets a text.
 */
#include "app/ReadoutCfgText.h"

#include "readout/ReadoutCfg.h"
#include "support/Prompter.h"

namespace quillon {

std::optional<std::string> MakeReadoutCfgTextFlow(CAppState& app) {
    if (app.archiveType != 1) return std::nullopt;
    CPrompter& p = app.prompter;
    ConnectSettings& kept = app.cfgTextSettings;
    // A kept type beyond USB is reset to USB with a fixed station and port, since this dialog
    // offers only TCP and USB.
    if (kept.Type > ConnectSettings::TypeUsb) {
        kept.Type = ConnectSettings::TypeUsb;
        kept.qrspDev = "31";
        kept.tcpPort = "10001";
    }
    ConnectSettings edited = kept;
    ConnectDialogRequest request;
    request.title = "Spojení na automat s archivy";
    request.tcpAllowed = request.usbAllowed = true;
    if (!p.EditConnectSettings(edited, request) || edited.Type >= ConnectSettings::TypeNone) return std::nullopt;
    // The control file reads an IPv4 address only: a text naming any other host would not read back.
    if (edited.Type == ConnectSettings::TypeTcp && !edited.tcpListenMode && !IsControlFileAddress(edited.tcpIP)) {
        p.Error(ControlFileAddressError(edited.tcpIP));
        return std::nullopt;
    }
    bool askPassword = false;
    if (edited.Type == ConnectSettings::TypeTcp) {
        std::string yes = "Ano";
        MessageAnswer a = p.Message(MsgKind::Info, "Před spojením vyžadovat zadaní hesla komunikace ?", "Ne", &yes);
        // The password is asked for only when the second button was pressed; any other way of
        // closing counts as no.
        askPassword = a.result == 0 && a.closedByButton;
    }
    const std::string text = MakeReadoutCfgText(edited, askPassword);
    p.DispText("Text ke zkopírovaní do řídícího souboru vyčtení archivů", text, true);
    kept = edited;
    return text;
}

}  // namespace quillon
