// The library's one entry point, looked up by name by the e-box manager.
#include "outside/quillon/quillonsim.h"

extern "C" __attribute__((visibility("default"))) IQuillonObject* CreateQuillonObject()
{
    return new QuillonSim();
}
