// Implemented by the user of a simple-call main object: the kernel's
// session and connection results, handed on during the object's tick on the
// thread that initialised it.
#pragma once

class IWendmarkSimpleCallSessionAboutSendComponent;

class IWendmarkSimpleCallback {
public:
    // A session requested by FuncCreateClientSession or
    // FuncAttachSessionToPureServerConnection is ready (result 0, its send
    // component) or failed (result not 0, null; the session is forgotten).
    virtual int FuncCommNewSessionPreparedOK(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
        int nSessionID3, int nResult, IWendmarkSimpleCallSessionAboutSendComponent* pSendComponent) = 0;
    // A session ended, as the kernel reports it.
    virtual int FuncCommSessionClosed(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
        int nSessionID3, int nReason) = 0;
    // A connection was lost: a client connection by its two keys, or a peer
    // of a stand-alone server by its peer slot and -100. The kernel's reason.
    virtual int FuncCommConnectionClosed(int nKey1, int nKey2, int nReason) = 0;

protected:
    ~IWendmarkSimpleCallback() = default;
};
