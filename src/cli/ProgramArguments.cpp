/*
 * Collects the arguments as UTF-8 strings, on Windows from the wide command line with argv as the
 * fallback. It then builds a null-ended char* array over those strings.
 */
#include "cli/ProgramArguments.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <filesystem>

#include "support/Utf8Path.h"
#endif

namespace quillon::cli {

CProgramArguments::CProgramArguments(int argc, char** argv) {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) texts_.push_back(PathUtf8(std::filesystem::path(wide[i])));
        LocalFree(wide);
    } else {
        texts_.assign(argv, argv + argc);
    }
#else
    texts_.assign(argv, argv + argc);
#endif
    // The pointers are taken only after texts_ is complete, because growing the vector could move
    // the strings' buffers.
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
}

}  // namespace quillon::cli
