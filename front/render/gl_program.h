#pragma once
// Compiling and linking the renderer's shaders, with the driver's own words on failure.

#include <GLES3/gl3.h>

#include <string>

namespace sortie {

// A linked program, or 0 with `error` holding the compiler's or linker's log.
GLuint link_program(const char* vertex_source, const char* fragment_source, const std::string& what,
                    std::string& error);

}  // namespace sortie
