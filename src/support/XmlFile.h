#pragma once
// Loading and saving the program's XML files. Saving never leaves a half-written file: the
// document goes to a temporary file beside the target, is flushed to disk and renamed into place.

#include <filesystem>
#include <string>

#include <pugixml.hpp>

namespace quillon {

enum class XmlLoad { Loaded, Missing, Broken };

XmlLoad LoadXmlFile(pugi::xml_document& doc, const std::filesystem::path& file, std::string* description = nullptr,
                    unsigned parseOptions = pugi::parse_default);

// Puts the declaration <?xml version="1.0" encoding="UTF-8"?> first (replacing any other).
void SetUtf8Declaration(pugi::xml_document& doc);

// Saves with the library's default indentation. False with the system's reason on failure.
bool SaveXmlFile(const pugi::xml_document& doc, const std::filesystem::path& file, std::string& error,
                 const char* indent = "\t", unsigned flags = pugi::format_default);

// Flushes `file` and its folder to disk (a no-op where the platform has no such call).
bool FlushToDisk(const std::filesystem::path& file);
// Writes `bytes` through a temporary file and a rename.
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes, std::string& error);

}  // namespace quillon
