/*
 * Checks how a library name becomes a file name, and how a library behaves from load through
 * lookup to unload and after a failed load.
 */
#include "platform/libraryloader.h"

#include <gtest/gtest.h>

TEST(LibraryLoader, MapsWindowsNamesToSharedObjects)
{
    struct Case { const char* in; const char* out; };
    // The lib prefix goes on the last path component only, and .dll in either case becomes .so.
    // Names that already contain .so, with a version or not, come back unchanged.
    const Case cases[] = {
        {"SendalLogicDll", "libSendalLogicDll.so"},
        {"CorvelCoreLogicLayer.dll", "libCorvelCoreLogicLayer.so"},
        {"Quillon.DLL", "libQuillon.so"},
        {"/opt/oxu/darvic", "/opt/oxu/libdarvic.so"},
        {"C:\\oxu\\Molvane.dll", "C:/oxu/libMolvane.so"},
        {"libm.so.6", "libm.so.6"},
        {"libfoo.so", "libfoo.so"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::LibraryFileName(c.in), c.out) << c.in;
}

TEST(LibraryLoader, ResolvesByNameAndFailsCleanly)
{
    platform::Library lib;
    ASSERT_TRUE(lib.Load("libm.so.6")) << lib.ErrorString();
    EXPECT_NE(lib.Symbol("cos"), nullptr);
    EXPECT_EQ(lib.Symbol("no_such_entry_point"), nullptr);
    lib.Unload();
    EXPECT_FALSE(lib.IsLoaded());
    // The lookup that succeeded above must now give null, so no address is handed out from an
    // unloaded library.
    EXPECT_EQ(lib.Symbol("cos"), nullptr);

    EXPECT_FALSE(lib.Load("NoSuchLibrary.dll", "/nonexistent"));
    EXPECT_FALSE(lib.ErrorString().empty());
}

TEST(LibraryLoader, ModuleDirOfFindsTheExecutableFolder)
{
    const std::string dir = platform::ModuleDirOf(reinterpret_cast<const void*>(&platform::LibraryFileName));
    EXPECT_FALSE(dir.empty());
    EXPECT_EQ(dir.find('\\'), std::string::npos);
}
