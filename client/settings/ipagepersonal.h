// What the profile window calls on its personal page.
#pragma once

class IPagePersonal
{
public:
    virtual ~IPagePersonal() = default;
    // The service's answer to a profile update; always 0.
    virtual int OnModifiedMyInfo(int nFlag, int result) = 0;
};
