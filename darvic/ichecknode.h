// The node checker's choice, given to the call logic.
#pragma once

namespace darvic {

class ICheckNode
{
public:
    virtual void OnBestNodeChosen(const char16_t* address, int port) = 0;

protected:
    ~ICheckNode() = default;
};

} // namespace darvic
