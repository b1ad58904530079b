#pragma once
// The web build's stand-in for libepoxy's header: the renderer's OpenGL calls are those of OpenGL ES 3.0,
// which Emscripten maps onto the page's WebGL 2 context.

#include <GLES3/gl3.h>

inline bool epoxy_is_desktop_gl() {
    return false;
}
