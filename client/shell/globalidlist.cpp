/*
 * Copies ids field by field from a byte stream into the caller's array, which may already have
 * grown when false is returned.
 */
#include "client/shell/globalidlist.h"

#include "client/shell/bytestream.h"

bool ReadGlobalIdList(CByteStream& in, DWORD count, CLogicGlobalIDArray& out)
{
    // Checking the stream on each pass ends a too-large count once the data runs out.
    for (DWORD i = 0; i < count && in.IsOk(); ++i) {
        DWORD type = 0, cluster = 0, unit = 0;
        in.ReadDWORD(type).ReadDWORD(cluster).ReadDWORD(unit);
        LOGICGLOBALID id;
        id.nUnitType = int32_t(type);
        id.nClusterId = int32_t(cluster);
        id.nUnitID = int32_t(unit);
        out.Add(id);
    }
    return in.IsOk();
}
