// A kernel library that lacks its last entry point, DestroyCommFuncObject.
extern "C" __attribute__((visibility("default"))) int CommFuncInitialize() { return 0; }
extern "C" __attribute__((visibility("default"))) int CommFuncUninitialize() { return 0; }
extern "C" __attribute__((visibility("default"))) void* CreateCommFuncObject() { return nullptr; }
