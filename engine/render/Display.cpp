/*
 * Finds out by trying: after a look at the environment it opens a tiny hidden window, makes an
 * OpenGL context on it and takes both down again.
 */
#include "render/Display.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace qs::render {

bool displayAvailable() {
#ifdef __EMSCRIPTEN__
    return true; // the page's canvas
#endif
    // A variable that is set but empty counts as not set.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_Window* window = SDL_CreateWindow("quiverstone", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16,
                                          16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    bool ok = false;
    if (window) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
            ok = true;
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    // SDL counts the openings of a subsystem, so this undoes just the one above.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

} // namespace qs::render
