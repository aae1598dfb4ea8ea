/*
 * Builds a GL program from two GLSL sources. Both stages are compiled first, then linked, and the
 * first step that fails stops the work, puts the driver's log into `error` and frees the shaders
 * or program made so far. The caller owns the returned program.
 */
#include "front/render/gl_program.h"

#include <vector>

namespace sortie {
namespace {

std::string info_log(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // At least one zero byte, so that an empty log still reads as a terminated string.
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

GLuint compile(GLenum stage, const char* source, const std::string& what, std::string& error) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    error = "the " + what + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
            " shader does not compile: " + info_log(shader, false);
    // The log belongs to the shader object, so it is read before this delete.
    glDeleteShader(shader);
    return 0;
}

}  // namespace

GLuint link_program(const char* vertex_source, const char* fragment_source, const std::string& what,
                    std::string& error) {
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex_source, what, error);
    if (!vs) return 0;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_source, what, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // An attached shader is only marked here; GL frees it together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    error = "the " + what + " shaders do not link: " + info_log(program, true);
    glDeleteProgram(program);
    return 0;
}

}  // namespace sortie
