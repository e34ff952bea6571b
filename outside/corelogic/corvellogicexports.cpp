// Entry points of the core-logic library, resolved by name by the logic layer.
#include "outside/corelogic/corvellogiclayer.h"

extern "C" {

__attribute__((visibility("default"))) ICorvelLogicLayer* CreateCorvelLogicObject()
{
    return new CorvelLogicLayer();
}

__attribute__((visibility("default"))) int DestroyCorvelLogicObject(ICorvelLogicLayer* pObject)
{
    if (!pObject)
        return -1;
    delete static_cast<CorvelLogicLayer*>(pObject);
    return 0;
}
}
