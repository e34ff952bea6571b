// What the recording stand-in of the IP-call module (fakedarvic.cpp, loaded
// by the IP-call module manager from OXU_TEST_FAKE_DARVIC_DIR) was given
// since the last look: its commands, one an entry. Empty while it is not
// loaded.
#pragma once

#include <QStringList>

#include <dlfcn.h>

inline QStringList FakeDarvicCommands()
{
    QStringList out;
    void* handle = dlopen(OXU_TEST_FAKE_DARVIC_DIR "/libdarvic.so", RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return out;
    auto read = reinterpret_cast<void (*)(QStringList*)>(dlsym(handle, "FakeDarvicCommands"));
    if (read)
        read(&out);
    dlclose(handle);
    return out;
}
