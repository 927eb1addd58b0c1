/* Preloaded into engine runs of the sanitizer build: libraries are never unloaded. */
#include <stddef.h>

/* SDL, Mesa and OpenAL Soft unload the OpenGL driver, EGL and audio back ends they loaded before
 * the leak check runs at exit; what those libraries still held is then reported from frames
 * without a module, which no suppression can name. Kept loaded, it stays reachable. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
