#pragma once
// OpenGL 3.3 core entry points, called directly (the system library exports them).
// Only the renderer and the window front-end include this.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // the web build: WebGL2, the same entry points as OpenGL ES 3.0
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#endif
