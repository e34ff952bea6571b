// Reader of the fields of P2P PDUs and pass-parameter commands: the PDU
// field reader plus the identity and address records built of its fields.
#pragma once

#include "commkernel/p2p/netaboutinfo.h"
#include "commkernel/p2p/p2pidentities.h"
#include "commkernel/pdufieldreader.h"
#include "commkernel/p2p/transferunitinfo.h"

namespace commkernel {

// Builds the composite records of P2P PDUs out of the base reader's single fields, so that each
// record's wire layout is written down in one place. Each field is read by its own statement,
// because the statement order is the wire order; gathered into the arguments of one call, the
// reads would run in an unspecified order.
class CP2PFieldReader : public CPduFieldReader {
public:
    using CPduFieldReader::CPduFieldReader;

    GlobalIDExt Ext()
    {
        GlobalIDExt g;
        g.id = Global();
        g.nExtInfo = I32();
        return g;
    }
    GlobalIDPasswd Key()
    {
        GlobalIDPasswd k;
        k.id = Global();
        k.nTick = I32();
        return k;
    }
    P2PSessionCheckWords Check()
    {
        P2PSessionCheckWords c;
        c.nSessionKey = I32();
        c.sessionID = Session();
        return c;
    }
    NetAboutInfo Info()
    {
        NetAboutInfo i;
        i.nNatStatus = U32();
        i.ulWANAddrNetOrder = Addr();
        i.nWANPortNetOrder = Port();
        i.ulLANAddrNetOrder = Addr();
        i.nLANPortNetOrder = Port();
        i.ulAddrNetMaskNetOrder = Addr();
        return i;
    }
    TransferUnitInfo Unit()
    {
        TransferUnitInfo u;
        u.nUnitWord = U32();
        // The loop runs over the record's own array, so resizing nIdentity also changes how much
        // is read and shifts the fields behind it.
        for (auto& w : u.nIdentity)
            w = I32();
        u.TransferUnitAddrNetOrder = Addr();
        u.nTransferUnitPort = Port();
        u.nFurtherWord = U32();
        for (auto& w : u.nSessionWords)
            w = I32();
        return u;
    }
};

} // namespace commkernel
