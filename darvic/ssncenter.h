// The IP-call module's connection to the gateway server.
#pragma once

#include "darvic/ssnconnection.h"

namespace darvic {

class CSsnCenter : public CSsnConnection
{
public:
    using CSsnConnection::CSsnConnection;

protected:
    void OnClosed(ISsnSink* owner) override { owner->OnServerClosed(); }
};

} // namespace darvic
