// Reads the list of participants that chat headers carry: count ids of three
// words each, unit type first, then cluster, then unit id.
#pragma once

#include "interfaces/logicrecords.h"

class CByteStream;

// Appends count ids read from the stream to out; false when the stream ran out.
bool ReadGlobalIdList(CByteStream& in, DWORD count, CLogicGlobalIDArray& out);
