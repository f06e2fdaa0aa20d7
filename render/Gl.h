#pragma once
// OpenGL 3.3 core entry points, called directly (the system library exports them).
// Only the renderer and the window front-end include this.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
