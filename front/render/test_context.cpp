/*
 * Brings up an OpenGL ES 3.0 context through EGL without a surface and gives it offscreen colour
 * and depth buffers to draw into. create() goes from display to context to framebuffer, the last
 * through resize(). Until the object exists, create() itself releases what it has set up; from
 * then on the destructor does. resize(), describe(), finish() and the destructor issue GL calls,
 * so the context must be current on the calling thread.
 */
#include "front/render/test_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

// The GL driver, loaded with a context and unloaded after it, leaves a few small allocations
// behind (reported from a module no longer loaded) that would fail every test of a sanitizer
// build; the address and UB checks stay on. Read by the sanitizer's runtime only.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace sortie::test {

std::unique_ptr<GlContext> GlContext::create(int width, int height, std::string& error) {
    // This is an extension function, so it is looked up at run time and may be absent.
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_display) {
        error = "EGL has no eglGetPlatformDisplayEXT";
        return nullptr;
    }
    EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = "no surfaceless EGL display (Mesa's EGL_MESA_platform_surfaceless)";
        return nullptr;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                 EGL_NONE};
    // No config is needed because there is no window surface whose format the context would have
    // to match.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        // The error code is read before the clean-up below, since each further EGL call replaces
        // it.
        error = "no GLES 3.0 context without a surface (EGL error " +
                std::to_string(eglGetError()) + ")";
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        eglTerminate(display);
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not reach it. From here the destructor
    // cleans up, which is why the incomplete-framebuffer return releases nothing by hand.
    std::unique_ptr<GlContext> c(new GlContext());
    c->display_ = display;
    c->context_ = context;
    c->resize(width, height);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the offscreen framebuffer is not complete";
        return nullptr;
    }
    return c;
}

void GlContext::resize(int width, int height) {
    // On the first call, from create(), framebuffer_ is still 0 and there is nothing to delete.
    // The old picture is not carried over, and the new framebuffer is left bound.
    if (framebuffer_) {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &colour_);
        glDeleteRenderbuffers(1, &depth_);
    }
    width_ = width;
    height_ = height;
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

GlContext::~GlContext() {
    // The GL objects go first, while the context is still current. The context is then released
    // from the thread before it is destroyed, and the display is closed last.
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    eglTerminate(display_);
}

std::string GlContext::describe() const {
    auto text = [](GLenum what) {
        // glGetString returns null on an error, and a std::string must not be built from null.
        const auto* s = reinterpret_cast<const char*>(glGetString(what));
        return std::string(s ? s : "?");
    };
    return text(GL_VERSION) + ", " + text(GL_RENDERER);
}

void GlContext::finish() const {
    glFinish();
}

}  // namespace sortie::test
