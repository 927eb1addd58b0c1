// Linked into test programs that open real windows: the system's OpenGL driver, loaded and
// unloaded with them, leaves allocations the sanitizer cannot tell from the engine's leaks.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}
