/*
 * Sends one logic-layer message per call as one kernel frame, answering -1 for bad arguments and
 * -10 when the channel is released, closed, unconnected or its send fails.
 */
#include "outside/corelogic/servicechannelobject.h"

#include "interfaces/ibasecommitemfunccomponent.h"
#include "outside/corelogic/kernelframes.h"

ServiceChannelObject::ServiceChannelObject(
    ICorvelLogicMiscellaneousProcessObjectCallback* pFace, QString addressText, int nPort)
    : face(pFace)
    , address(std::move(addressText))
    , port(nPort)
{
}

int ServiceChannelObject::SendData(const BYTE* pData, DWORD dwLength)
{
    if (!pData || dwLength == 0 || dwLength > corelink::MAX_LOGIC_MESSAGE)
        return -1;
    if (released || closed || !component)
        return -10;
    // Asked only after the state checks, so withholding cannot hide a closed channel.
    if (withhold && withhold(pData, dwLength))
        return 0;
    return component->SendApplicationData(corelink::FRAME_LOGIC_MESSAGE, pData, dwLength, 0, 0, 0) == 0 ? 0 : -10;
}
