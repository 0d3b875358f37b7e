#pragma once
// How the PLC is reached, and the file "ConnectSettings.xml" that keeps it.

#include <cstdint>
#include <filesystem>
#include <string>

namespace quillon {

class CPrompter;

struct ConnectSettings {
    enum : int { TypeTcp = 0, TypeDde = 1, TypeUsb = 2, TypeNone = 3 };

    int Type = TypeNone;
    std::string tcpIP;               // dotted address as typed
    std::string tcpService;          // port as decimal text, for name resolution
    std::uint32_t tcpPasswdNumber = 0;  // 0..0xFFFFF, 0 = none
    int tcpListenMode = 0;
    int tcpPortNumber = -1;          // 0..65535, -1 unknown
    std::string ddeService;
    int qrspDevNumber = 31;          // station 0..31
    std::string tcpPort;             // as typed
    std::string tcpPasswd;           // as typed (decimal text after loading)
    std::string qrspDev;             // as typed

    // The values in force when loading fails: USB, station 31, DDE service "vudozu".
    static ConnectSettings StartupDefaults();
    // What a failed load puts in force: USB at station 31. The fields the file gave stay (a bad
    // password must not also lose the address, port and service the user set).
    void ApplyLoadFailure();
};

// Fills `settings` from the file in the data folder. True when the file was read and every value
// was valid (Type is then TCP, DDE or USB). Shows nothing.
bool LoadConnectSettings(ConnectSettings& settings);
bool LoadConnectSettings(ConnectSettings& settings, const std::filesystem::path& file);

// Loads the file as the program starts with it: on failure the fields read stay and
// ApplyLoadFailure() is applied; an empty DDE service becomes "vudozu". True when the file loaded.
bool LoadConnectSettingsInForce(ConnectSettings& settings);
bool LoadConnectSettingsInForce(ConnectSettings& settings, const std::filesystem::path& file);

// Writes the file into the data folder (creating the folder); shows its own errors.
bool SaveConnectSettings(const ConnectSettings& settings, CPrompter& prompter);
bool SaveConnectSettings(const ConnectSettings& settings, const std::filesystem::path& file, CPrompter& prompter);

// The stored form of a connection password: "0" for 0, else 7 characters of base 36.
std::string EncodePassword(std::uint32_t number);
// Reads the stored form back; false for any text that is not "0", empty, or a valid 7-character code.
bool DecodePassword(const std::string& text, std::uint32_t& number);

}  // namespace quillon
