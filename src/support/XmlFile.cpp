#include "support/XmlFile.h"

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "support/StdioFileOE.h"
#include "support/SystemErrorText.h"

namespace fs = std::filesystem;

namespace quillon {

XmlLoad LoadXmlFile(pugi::xml_document& doc, const fs::path& file, std::string* description, unsigned parseOptions) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        if (description) *description = pugi::xml_parse_result().description();
        doc.reset();
        return XmlLoad::Missing;
    }
    pugi::xml_parse_result r = doc.load_file(file.c_str(), parseOptions);
    if (description) *description = r.description();
    if (r.status == pugi::status_file_not_found) return XmlLoad::Missing;
    return r ? XmlLoad::Loaded : XmlLoad::Broken;
}

void SetUtf8Declaration(pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n;) {
        pugi::xml_node next = n.next_sibling();
        if (n.type() == pugi::node_declaration) doc.remove_child(n);
        n = next;
    }
    pugi::xml_node decl = doc.prepend_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
}

bool FlushToDisk(const fs::path& file) {
#ifdef _WIN32
    (void)file;
    return true;
#else
    bool ok = true;
    int fd = ::open(file.c_str(), O_RDONLY);
    if (fd >= 0) {
        ok = ::fsync(fd) == 0;
        ::close(fd);
    } else {
        ok = false;
    }
    fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return ok;
#endif
}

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
        written = std::fflush(out.Handle()) == 0 && written;
        if (!written) {
            error = ErrnoText(errno ? errno : EIO);
            out.Close();
            std::error_code ec;
            fs::remove(temp, ec);
            return false;
        }
    }
    FlushToDisk(temp);
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) {
        error = SystemErrorText(ec.value());
        fs::remove(temp, ec);
        return false;
    }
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
