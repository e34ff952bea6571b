// Base of the client's global hub.
#pragma once

class IPentagon
{
public:
    virtual ~IPentagon() = default;
};
