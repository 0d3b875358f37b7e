#include "support/XmlFile.h"

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <system_error>

#include "support/FileSwap.h"
#include "support/StdioFileOE.h"
#include "support/SystemErrorText.h"

namespace fs = std::filesystem;

namespace quillon {

XmlLoad LoadXmlFile(pugi::xml_document& doc, const fs::path& file, std::string* description, unsigned parseOptions) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        // A default parse result's description, so the caller still receives some text in this
        // case.
        if (description) *description = pugi::xml_parse_result().description();
        // Emptied so that a reused document keeps nothing from an earlier load.
        doc.reset();
        return XmlLoad::Missing;
    }
    pugi::xml_parse_result r = doc.load_file(file.c_str(), parseOptions);
    if (description) *description = r.description();
    // The file can vanish between the existence check and the load; that still counts as missing.
    if (r.status == pugi::status_file_not_found) return XmlLoad::Missing;
    return r ? XmlLoad::Loaded : XmlLoad::Broken;
}

void SetUtf8Declaration(pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n;) {
        // The next sibling is taken first, because removing n ends the walk from it.
        pugi::xml_node next = n.next_sibling();
        if (n.type() == pugi::node_declaration) doc.remove_child(n);
        n = next;
    }
    pugi::xml_node decl = doc.prepend_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
}

bool FlushToDisk(const fs::path& file) { return FlushFileAndFolder(file); }

bool WriteFileAtomically(const fs::path& file, const std::string& bytes, std::string& error) {
    fs::path temp = file;
    temp += ".tmp";
    {
        CStdioFileOE out;
        if (!out.Open(temp, "wb")) {
            error = out.ErrorText();
            return false;
        }
        errno = 0;
        bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.Handle()) == bytes.size();
        // fflush runs even after a short fwrite, and errno from either call is the one reported.
        written = std::fflush(out.Handle()) == 0 && written;
        if (!written) {
            error = ErrnoText(errno ? errno : EIO);
            out.Close();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    // Flushed before the rename, so the target is replaced only by data already sent to disk; a
    // failed flush is not reported.
    FlushToDisk(temp);
    std::error_code ec;
    // rename replaces an existing target; on failure the error code's value is turned into text as
    // a system error code.
    fs::rename(temp, file, ec);
    if (ec) {
        error = SystemErrorText(ec.value());
        // ec is reused here, and a failed removal leaves `error` as it is.
        fs::remove(temp, ec);
        return false;
    }
    // Flushes the folder too, so the rename itself is recorded; a failure here does not fail the
    // save.
    FlushToDisk(file);
    return true;
}

bool SaveXmlFile(const pugi::xml_document& doc, const fs::path& file, std::string& error, const char* indent,
                 unsigned flags) {
    std::ostringstream text;
    doc.save(text, indent, flags, pugi::encoding_utf8);
    return WriteFileAtomically(file, text.str(), error);
}

}  // namespace quillon
