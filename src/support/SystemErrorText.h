#pragma once
#include <string>

namespace quillon {

// The system's explanation of an error code (errno values; on Windows, system error codes), in
// the user's language where the C library has it (the messages locale of the environment).
// False when the system has no text for it; `text` then says so in the user's language.
bool SystemErrorText(int code, std::string& text);
std::string SystemErrorText(int code);
// The text of a C runtime error number (errno).
std::string ErrnoText(int code);

}  // namespace quillon
