// A module for the loader's tests: one exported function, as the engine's modules have.
extern "C" __attribute__((visibility("default"))) int VelmoraTestModuleAnswer()
{
    return 42;
}
