// Records that cross the communication kernel's boundary: destination
// entries of a session send, and the peer check-server entries of a UDP-check
// server. Layouts are fixed; both sides are built by one compiler.
#pragma once

#include <cstdint>

// One session member: its GlobalID (unit type, cluster id, unit id) and the
// member index the server gave it (-1 when unknown).
struct CommFuncMemberEntry {
    int32_t nUnitType;
    int32_t nClusterID;
    int32_t nUnitID;
    int32_t nExtInfo;
};
static_assert(sizeof(CommFuncMemberEntry) == 16);

// Another UDP-check server: dotted IPv4 text (NUL-terminated UTF-16) and its
// port in host order; 34 bytes.
struct CommFuncCheckServerRecord {
    char16_t szAddress[16];
    uint16_t nPort;
};
static_assert(sizeof(CommFuncCheckServerRecord) == 34);
