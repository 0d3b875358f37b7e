/*
 * Reads and writes the connection settings as child elements of one root element in an XML file in
 * the data folder. The settings cover the connection type, station number, TCP address, port and
 * password, and the DDE service. Loading fills a ConnectSettings from whichever elements exist,
 * then checks the fields the chosen type needs, and sets Type only when all of them pass. The
 * InForce variants fall back to USB at station 31 when loading fails. Saving rebuilds the root
 * element inside the existing file and stores the TCP password in a seven-digit base-36 form that
 * DecodePassword reverses.
 */
#include "device/ConnectSettings.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <fmt/format.h>
#include <pugixml.hpp>

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include "support/DataFolder.h"
#include "support/NumberText.h"
#include "support/Prompter.h"
#include "support/XmlFile.h"
#include "support/Utf8Path.h"

namespace quillon {

namespace {

constexpr const char* kFileName = "ConnectSettings.xml";
constexpr const char* kRoot = "DazeDUdu-TZ8-0";
constexpr const char* kSaveTitle = "Uložení nastavení spojení";
constexpr const char* kUnexpected = "Neočekávaná chyba při ukládání nastavení.";
constexpr std::uint64_t kPasswordOffset = 318207;
constexpr std::uint64_t kPasswordXor = 0x5A17C3E9;
constexpr std::uint64_t kHighBits = std::uint64_t{7} << 32;
constexpr int kPasswordDigits = 7;

std::uint32_t ReverseBits(std::uint32_t v) {
    std::uint32_t r = 0;
    // Mirrors the 32 bits: 1 becomes 0x80000000.
    for (int i = 0; i < 32; ++i, v >>= 1) r = (r << 1) | (v & 1);
    return r;
}

// Values 0–25 map to 'a'–'z' and 26–35 to '0'–'9'. Base36Value is the inverse and gives -1 for
// anything else, uppercase letters included.
char Base36Digit(unsigned d) { return d < 26 ? static_cast<char>('a' + d) : static_cast<char>('0' + d - 26); }

int Base36Value(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= '0' && c <= '9') return c - '0' + 26;
    return -1;
}

bool IsValidAddress(const std::string& text) {
    // Accepts any text that inet_pton reads as an IPv6 or IPv4 address.
    unsigned char buffer[16];
    return inet_pton(AF_INET6, text.c_str(), buffer) == 1 || inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
           text == "255.255.255.255";
}

std::string Upper(std::string s) {
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::filesystem::path SettingsPath(bool create, bool report, std::string& error) {
    std::string folder;
    if (!GetDataFolder(folder, report, create, error)) return {};
    std::string path = folder + kFileName;
    // A path that is too long gives an empty path and leaves error untouched; callers treat an
    // empty path as failure.
    if (path.size() > kMaxPathChars) return {};
    return Utf8Path(path);
}

// A number as the numeric edit reads it ("+5", "0X1F", "007"), when it is one within `max`.
std::optional<std::uint32_t> TypedNumber(const std::string& text, std::uint32_t max) {
    std::uint32_t value = 0;
    // The settings format is tried first, then any other form the edit accepts.
    if (ReadSettingsNumber(text, max, value)) return value;
    const NumberText n = ReadNumber(text);
    if (!n.IsUnsignedUpTo(max)) return std::nullopt;
    return static_cast<std::uint32_t>(n.magnitude);
}

// The file keeps numbers in the form loading reads: a typed "+5" or "0X1F" is written in decimal.
// Text that is no number stays as typed (loading then refuses it, as it did before).
std::string SettingsNumberText(const std::string& typed, std::uint32_t max) {
    std::uint32_t value = 0;
    if (ReadSettingsNumber(typed, max, value)) return typed;
    if (auto number = TypedNumber(typed, max)) return fmt::format("{}", *number);
    return typed;
}

}  // namespace

// USB at station 31 with the DDE service set: the state before any file is read.
ConnectSettings ConnectSettings::StartupDefaults() {
    ConnectSettings s;
    s.Type = TypeUsb;
    s.qrspDevNumber = 31;
    s.qrspDev = "31";
    s.ddeService = "vudozu";
    return s;
}

std::string EncodePassword(std::uint32_t number) {
    if (number == 0) return "0";
    // A nonzero number is bit-reversed, offset, multiplied by 7 and XORed with two constants. Its
    // base-36 digits are then emitted least significant first.
    std::uint64_t x = (std::uint64_t{ReverseBits(number)} + kPasswordOffset) * 7;
    x ^= kPasswordXor;
    x ^= kHighBits;
    std::string text;
    // Always seven digits: a shorter code would not be read back, so pad with the zero digit.
    for (int i = 0; i < kPasswordDigits; ++i, x /= 36) text += Base36Digit(static_cast<unsigned>(x % 36));
    return text;
}

// Undoes EncodePassword. The digits are read from the last one, the XORs are removed, and the
// result must be a multiple of 7 whose quotient exceeds the offset, because a nonzero number never
// reverses to 0. Empty text and "0" both give 0. Any length other than seven, or any character
// outside a–z and 0–9, fails.
bool DecodePassword(const std::string& text, std::uint32_t& number) {
    if (text.empty() || text == "0") {
        number = 0;
        return true;
    }
    if (text.size() != kPasswordDigits) return false;
    std::uint64_t x = 0;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        int d = Base36Value(*it);
        if (d < 0) return false;
        x = x * 36 + static_cast<unsigned>(d);
    }
    x ^= kHighBits;
    x ^= kPasswordXor;
    if (x % 7 != 0 || x / 7 <= kPasswordOffset) return false;
    std::uint64_t r = x / 7 - kPasswordOffset;
    if (r > 0xFFFFFFFFu) return false;
    number = ReverseBits(static_cast<std::uint32_t>(r));
    return true;
}

bool LoadConnectSettings(ConnectSettings& s, const std::filesystem::path& file) {
    pugi::xml_document doc;
    if (file.empty() || LoadXmlFile(doc, file) != XmlLoad::Loaded) return false;
    pugi::xml_node root = doc.child(kRoot);
    if (!root) return false;

    auto readText = [&](const char* name, std::string& field) {
        // A missing element leaves its field as it was, so values the caller set beforehand
        // survive.
        if (pugi::xml_node n = root.child(name)) field = n.text().get();
    };
    std::string type;
    readText("qrspDev", s.qrspDev);
    // The station defaults to 31 only when the element is absent and the field was empty.
    if (!root.child("qrspDev") && s.qrspDev.empty()) s.qrspDev = "31";
    readText("Type", type);
    if (pugi::xml_node n = root.child("tcpListenMode")) {
        std::string mode = n.text().get();
        // A present element with text other than "0" or "1" leaves the mode unchanged; a missing
        // element resets it to 0.
        if (mode == "0") s.tcpListenMode = 0;
        else if (mode == "1") s.tcpListenMode = 1;
    } else {
        s.tcpListenMode = 0;
    }
    readText("tcpIP", s.tcpIP);
    readText("tcpPort", s.tcpPort);
    readText("tcpPasswd", s.tcpPasswd);
    readText("ddeService", s.ddeService);

    // Every field is read even after one has failed, so that a failed load keeps all it could read.
    bool ok = true;
    std::uint32_t station = 0;
    if (ReadSettingsNumber(s.qrspDev, 31, station)) s.qrspDevNumber = static_cast<int>(station);
    else ok = false;

    // Type is compared case-insensitively, so "tcp" loads as TCP.
    type = Upper(type);
    int loadedType = ConnectSettings::TypeNone;
    if (type == "TCP") {
        // The address is checked only in listen mode 0.
        if (s.tcpListenMode == 0 && !IsValidAddress(s.tcpIP)) ok = false;
        std::uint32_t port = 0;
        if (ReadSettingsNumber(s.tcpPort, 65535, port)) {
            s.tcpPortNumber = static_cast<int>(port);
            s.tcpService = fmt::format("{}", port);
        } else {
            ok = false;
        }
        std::uint32_t password = 0;
        // The decoded password must be below 0x100000. It is then kept as decimal text, the form
        // that SaveConnectSettings encodes again.
        if (DecodePassword(s.tcpPasswd, password) && password < 0x100000) {
            s.tcpPasswdNumber = password;
            s.tcpPasswd = fmt::format("{}", password);
        } else {
            ok = false;
        }
        loadedType = ConnectSettings::TypeTcp;
    } else if (type == "USB") {
        loadedType = ConnectSettings::TypeUsb;
    } else if (type == "DDE") {
        if (s.ddeService.empty()) ok = false;
        loadedType = ConnectSettings::TypeDde;
    } else {
        ok = false;
    }
    if (!ok) return false;
    // s.Type keeps its previous value whenever any check has failed.
    s.Type = loadedType;
    return true;
}

bool LoadConnectSettings(ConnectSettings& s) {
    std::string error;
    // Neither creates the data folder nor reports problems.
    std::filesystem::path path = SettingsPath(false, false, error);
    return !path.empty() && LoadConnectSettings(s, path);
}

void ConnectSettings::ApplyLoadFailure() {
    Type = TypeUsb;
    qrspDevNumber = 31;
    qrspDev = "31";
}

bool LoadConnectSettingsInForce(ConnectSettings& s, const std::filesystem::path& file) {
    // On failure only the type and station are reset, and the other fields keep what the load
    // read. In either case an empty DDE service is filled in again.
    const bool loaded = LoadConnectSettings(s, file);
    if (!loaded) s.ApplyLoadFailure();
    if (s.ddeService.empty()) s.ddeService = "vudozu";
    return loaded;
}

bool LoadConnectSettingsInForce(ConnectSettings& s) {
    std::string error;
    return LoadConnectSettingsInForce(s, SettingsPath(false, false, error));
}

bool SaveConnectSettings(const ConnectSettings& s, const std::filesystem::path& file, CPrompter& prompter) {
    auto fail = [&](const std::string& text) {
        prompter.Error(text, kSaveTitle);
        return false;
    };
    // Types outside the range from 0 up to TypeNone are refused before the file is touched.
    if (s.Type >= ConnectSettings::TypeNone || s.Type < 0) return fail("Předán chybný typ spojení.");

    pugi::xml_document doc;
    // Only an XmlLoad::Broken result stops the save; other content of the file is kept.
    if (LoadXmlFile(doc, file) == XmlLoad::Broken) return fail(kUnexpected);
    // The first root element with this name is replaced by a new one built from scratch, so its
    // old children do not survive.
    doc.remove_child(kRoot);
    pugi::xml_node root = doc.append_child(kRoot);
    if (!root) return fail(kUnexpected);

    std::string password = s.tcpPasswd;
    // A password that reads as a number up to 0xFFFFF is encoded; other text is written as typed.
    if (auto number = TypedNumber(s.tcpPasswd, 0xFFFFF)) password = EncodePassword(*number);
    const char* type = s.Type == ConnectSettings::TypeTcp   ? "TCP"
                       : s.Type == ConnectSettings::TypeDde ? "DDE"
                       : s.Type == ConnectSettings::TypeUsb ? "USB"
                                                            : "unknown";
    // Elements are written in this order, with the station and port normalised to decimal.
    const std::pair<const char*, std::string> children[] = {
        {"qrspDev", SettingsNumberText(s.qrspDev, 31)}, {"Type", type}, {"tcpListenMode", s.tcpListenMode ? "1" : "0"},
        {"tcpIP", s.tcpIP},       {"tcpPort", SettingsNumberText(s.tcpPort, 65535)},   {"tcpPasswd", password},
        {"ddeService", s.ddeService}};
    for (const auto& [name, value] : children) {
        pugi::xml_node n = root.append_child(name);
        if (!n || !n.text().set(value.c_str())) return fail(kUnexpected);
    }
    SetUtf8Declaration(doc);
    std::string error;
    if (!SaveXmlFile(doc, file, error)) return fail(kUnexpected);
    return true;
}

bool SaveConnectSettings(const ConnectSettings& s, CPrompter& prompter) {
    // The type check is repeated here so that an invalid type neither creates the data folder nor
    // shows folder errors.
    if (s.Type >= ConnectSettings::TypeNone || s.Type < 0) {
        prompter.Error("Předán chybný typ spojení.", kSaveTitle);
        return false;
    }
    std::string error;
    // Here the folder is created if needed and problems are reported; an empty error becomes the
    // generic message.
    std::filesystem::path path = SettingsPath(true, true, error);
    if (path.empty()) {
        prompter.Error(error.empty() ? kUnexpected : error, kSaveTitle);
        return false;
    }
    return SaveConnectSettings(s, path, prompter);
}

}  // namespace quillon
