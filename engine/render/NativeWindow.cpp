/*
 * Asks the X server about the window behind an SDL window: its real size, and whether a window
 * manager has announced itself on the root window. Both functions go through SDL's window-system
 * information and give a default answer when it cannot be had or the window is not an X11 one.
 */
#include "render/NativeWindow.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace qs::render {

bool nativeWindowSize(SDL_Window* window, [[maybe_unused]] int& outWidth, [[maybe_unused]] int& outHeight) {
    SDL_SysWMinfo info;
    // SDL looks at this version before it fills the struct, so it must be set first.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info)) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
        outWidth = attributes.width;
        outHeight = attributes.height;
        return true;
    }
#endif
    return false;
}

bool windowManagerRunning(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == None) return false; // no client ever named it
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                              AnyPropertyType, &type, &format, &items, &after, &data);
        const bool running = status == Success && type != None && items > 0;
        // A successful read can allocate data even for an empty property, so it is freed whatever
        // the answer.
        if (data) XFree(data);
        return running;
    }
#endif
    return true;
}

} // namespace qs::render
