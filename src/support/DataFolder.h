#pragma once
// The program's data folder: the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config;
// %APPDATA% on Windows) followed by "KORVANEX". Both settings files live there.

#include <cstddef>
#include <string>

namespace quillon {

// Longest path the settings code accepts, in characters.
#ifdef _WIN32
inline constexpr std::size_t kMaxPathChars = 259;
#else
inline constexpr std::size_t kMaxPathChars = 4095;
#endif

// Finds (and with `create`, makes) the data folder. True: `path` is the folder ending with a
// separator. False: the folder is missing (no reason when `create` is false and it simply does
// not exist) or could not be made; `errorText` says why, framed with the folder path when
// `reportFolder` is set. Texts are Czech or English by the user's interface language.
bool GetDataFolder(std::string& path, bool reportFolder, bool create, std::string& errorText);

// The same below an explicit base folder (the user's configuration folder) and relative path.
bool GetDataFolderIn(const std::string& base, const std::string& relative, std::string& path, bool reportFolder,
                     bool create, std::string& errorText);

}  // namespace quillon
