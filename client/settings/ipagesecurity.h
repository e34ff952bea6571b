// What the profile window calls on its security page.
#pragma once

class IPageSecurity
{
public:
    virtual ~IPageSecurity() = default;
    // The service's answer to a password change; always 0.
    virtual int OnModifiedPassword(int nFlag, int result) = 0;
};
