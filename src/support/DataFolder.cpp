/*
 * Finds or makes the program's data folder. A base folder, the user's configuration folder for the
 * platform, is checked and, when allowed, created whole. Each component of the relative path is
 * then appended, checked against the length limit and created one level at a time. Every failure
 * goes through one lambda that frames the reason with the path reached so far, in Czech or
 * English.
 */
#include "support/DataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "support/LocaleInfo.h"
#include "support/SystemErrorText.h"
#include "support/Utf8Path.h"

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#endif

namespace fs = std::filesystem;

namespace quillon {

namespace {

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

struct Texts {
    const char* notCreated;
    const char* noPath;
    const char* tooLong;
    const char* creationFailed;
    const char* checkFailed;
};

const Texts& TextsForUser() {
    // The last two texts of each set are fmt patterns: the folder path first, then the reason.
    static const Texts cs{"Adresář nečekaně nebyl vytvořen.", "Cesta nebyla zadána, prázdný řetězec.",
                          "Příliš dlouhé jméno adresáře.", "Vytvoření adresáře \"{}\" selhalo :\n\n{}",
                          "Kontrola existence adresáře \"{}\" selhala :\n\n{}"};
    static const Texts en{"Folder unexpectedly hasn't been created.", "Path not specified, empty string.",
                          "Folder name is too long.", "Creation of the folder \"{}\" failed :\n\n{}",
                          "Existence of the folder \"{}\" couldn't be verified :\n\n{}"};
    // Chosen anew on each call from the environment's locale.
    return LocaleInfo::FromEnvironment().UiIsCzech() ? cs : en;
}

// An empty result, when no folder is known, makes GetDataFolderIn fail with the no-path text.
std::string UserConfigBase() {
#ifdef _WIN32
    // The user's roaming application-data folder, as the shell names it (%APPDATA% normally).
    PWSTR folder = nullptr;
    std::string base;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder)))
        base = PathUtf8(std::filesystem::path(folder));
    CoTaskMemFree(folder);
    return base;
#else
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return xdg;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config";
    return {};
#endif
}

bool IsDirectory(const std::string& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(Utf8Path(p), ec);
}

}  // namespace

bool GetDataFolderIn(const std::string& base, const std::string& relative, std::string& path, bool reportFolder,
                     bool create, std::string& errorText) {
    const Texts& t = TextsForUser();
    errorText.clear();
    // Until the base passes, the framed message shows this placeholder as the folder.
    path = "_UnknownSysFolder";
    std::string reason;
    bool ok = false;

    auto fail = [&]() {
        // A missing folder with create false leaves reason empty, so errorText is empty too.
        if (reportFolder && !reason.empty())
            errorText = fmt::format(fmt::runtime(create ? t.creationFailed : t.checkFailed), path, reason);
        else
            errorText = reason;
        return false;
    };

    if (base.empty()) {
        reason = t.noPath;
        return fail();
    }
    if (create && !IsDirectory(base)) {
        std::error_code ec;
        fs::create_directories(Utf8Path(base), ec);
        if (ec) {
            reason = SystemErrorText(ec.value());
            return fail();
        }
    }
    path = base;
    if (!IsDirectory(path)) {
        reason = create ? t.notCreated : t.noPath;
        return fail();
    }
    std::size_t pos = 0;
    // Splits on both separators and skips empty components. With base /home/u/.config and relative
    // KORVANEX, path becomes /home/u/.config/KORVANEX; a doubled or trailing slash adds nothing.
    while (pos <= relative.size()) {
        std::size_t end = relative.find_first_of("\\/", pos);
        if (end == std::string::npos) end = relative.size();
        std::string component = relative.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty()) continue;
        bool needSep = !path.empty() && path.back() != kSep && path.back() != '/';
        // The check comes before appending, so path never grows past kMaxPathChars.
        if (path.size() + (needSep ? 1 : 0) + component.size() > kMaxPathChars) {
            reason = t.tooLong;
            return fail();
        }
        if (needSep) path += kSep;
        path += component;
        if (!IsDirectory(path)) {
            if (!create) return fail();  // simply missing: no reason
            std::error_code ec;
            // create_directory reports false for a folder that already exists, so only a folder
            // still absent counts as a failure. EIO is reported when the call gave no error code.
            if (!fs::create_directory(Utf8Path(path), ec) && !IsDirectory(path)) {
                reason = SystemErrorText(ec ? ec.value() : EIO);
                return fail();
            }
        }
    }
    // The trailing separator is added only while it fits the limit; the example gives
    // /home/u/.config/KORVANEX/.
    if (!path.empty() && path.back() != kSep && path.size() + 1 <= kMaxPathChars) path += kSep;
    ok = true;
    return ok;
}

bool GetDataFolder(std::string& path, bool reportFolder, bool create, std::string& errorText) {
    return GetDataFolderIn(UserConfigBase(), "KORVANEX", path, reportFolder, create, errorText);
}

}  // namespace quillon
