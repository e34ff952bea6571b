// LoadLibrary / GetProcAddress / FreeLibrary, by Windows-style name.
// "X.dll" or "X" maps to "libX.so"; a name that already ends in ".so" is kept.
#pragma once

#include <string>

namespace platform {

// "Foo.dll" -> "libFoo.so", "Foo" -> "libFoo.so", "dir/Foo" -> "dir/libFoo.so".
std::string LibraryFileName(const std::string& name);

// Folder of the module (executable or shared library) that holds `address`,
// without a trailing separator; empty when unknown.
std::string ModuleDirOf(const void* address);

class Library
{
public:
    Library() = default;
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Loads `name` from `folder` (mapped as above). With an empty folder the
    // program folder is tried first, then the loader's own search ($ORIGIN).
    bool Load(const std::string& name, const std::string& folder = {});
    // Resolves an extern "C" entry point; null when absent or not loaded.
    void* Symbol(const char* symbol) const;
    void Unload();

    bool IsLoaded() const { return m_handle != nullptr; }
    const std::string& ErrorString() const { return m_error; }
    const std::string& Path() const { return m_path; }

private:
    void* m_handle = nullptr;
    std::string m_error;
    std::string m_path;
};

} // namespace platform
