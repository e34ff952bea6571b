/*
 * Turns Windows-style library names into shared object names and opens them through the dynamic
 * loader. Load maps the name, tries one or two candidate paths and keeps the first handle that
 * opens; Symbol looks entry points up in that handle until Unload or the destructor closes it.
 * ModuleDirOf stands apart and asks the loader which module holds an address.
 */
#include "platform/libraryloader.h"
#include "platform/programdir.h"

#include <cctype>
#include <dlfcn.h>

namespace platform {

static bool EndsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string LibraryFileName(const std::string& name)
{
    std::string dir;
    std::string base = name;
    const auto sep = name.find_last_of("/\\");
    if (sep != std::string::npos) {
        dir = name.substr(0, sep + 1);
        for (char& c : dir)
            if (c == '\\')
                c = '/';
        base = name.substr(sep + 1);
    }
    if (EndsWith(base, ".so") || base.find(".so.") != std::string::npos)
        return dir + base;
    // "Foo.DLL" loses its last four characters and ends as "libFoo.so"; a bare ".dll" is too short
    // to be cut.
    if (base.size() > 4) {
        std::string ext = base.substr(base.size() - 4);
        for (char& c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".dll")
            base.resize(base.size() - 4);
    }
    if (base.rfind("lib", 0) != 0)
        base = "lib" + base;
    return dir + base + ".so";
}

std::string ModuleDirOf(const void* address)
{
    Dl_info info {};
    if (!dladdr(address, &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    // The loader may report the main program as it was typed, without a folder, so the
    // executable's own path is used.
    if (path.find('/') == std::string::npos)
        path = ExecutablePath();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

Library::~Library()
{
    Unload();
}

bool Library::Load(const std::string& name, const std::string& folder)
{
    // The old library goes first, even if the new one then fails to load; pointers taken from it
    // must no longer be used.
    Unload();
    const std::string file = LibraryFileName(name);
    const bool hasDir = file.find('/') != std::string::npos;
    std::string candidates[2];
    int count = 0;
    if (hasDir) {
        candidates[count++] = file;
    } else if (!folder.empty()) {
        candidates[count++] = folder + "/" + file;
    } else {
        candidates[count++] = ProgramDir() + "/" + file;
        candidates[count++] = file;
    }
    m_error.clear();
    for (int i = 0; i < count; ++i) {
        m_handle = dlopen(candidates[i].c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle) {
            m_path = candidates[i];
            return true;
        }
        // A later failure overwrites an earlier one, so the last candidate's message remains.
        if (const char* err = dlerror())
            m_error = err;
    }
    return false;
}

void* Library::Symbol(const char* symbol) const
{
    if (!m_handle || !symbol)
        return nullptr;
    return dlsym(m_handle, symbol);
}

void Library::Unload()
{
    if (m_handle) {
        dlclose(m_handle);
        m_handle = nullptr;
        m_path.clear();
    }
}

} // namespace platform
