/*
 * Finds out who would draw OpenGL on the current display and switches Qt Quick to its software
 * backend where that is not worth having. choose() picks a probe by platform name, each probe
 * fills a Renderer, and isSoftware() judges the result. The GLX and EGL probes load the GL library
 * at run time and stop at the first thing missing, leaving the Renderer as far as it was
 * established. When OpenGL wins, nothing is set and the toolkit keeps its own default.
 */
#include "scenegraphchoice.h"

#include <QDebug>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <qpa/qplatformnativeinterface.h>

#include <dlfcn.h>

namespace SceneGraphChoice
{
namespace
{

// From the GLX_MESA_query_renderer extension.
constexpr int glxRendererAccelerated = 0x8186;
// Asked for as a string, this attribute gives the renderer's name, which isSoftware() searches.
constexpr int glxRendererDeviceId = 0x8184;

using GlxGetProcAddress = void (*(*)(const unsigned char*))();
using GlxQueryExtension = int (*)(void* display, int* errorBase, int* eventBase);
using GlxQueryExtensionsString = const char* (*)(void* display, int screen);
using GlxQueryRendererInteger = int (*)(void* display, int screen, int renderer, int attribute,
                                        unsigned int* value);
using GlxQueryRendererString = const char* (*)(void* display, int screen, int renderer, int attribute);

using EglGetProcAddress = void (*(*)(const char*))();
using EglGetDisplay = void* (*)(void* nativeDisplay);
using EglInitialize = unsigned int (*)(void* display, int* major, int* minor);
using EglGetDisplayDriverName = const char* (*)(void* display);

// Null where the platform has no native interface or does not know the name; both probes then
// report no OpenGL.
void* nativeResource(const char* name)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? native->nativeResourceForIntegration(name) : nullptr;
}

// The library the platform plug-in draws through is loaded by it anyway; the
// handle is kept for the process's life.
void* library(const char* name)
{
    return ::dlopen(name, RTLD_LAZY | RTLD_LOCAL);
}

// Works from the pessimistic default upwards: unavailable until the X server confirms GLX, then
// assumed accelerated, then corrected by what the driver itself answers. Each early return hands
// back the best answer reached so far.
Renderer glxRenderer()
{
    Renderer renderer;
    void* display = nativeResource("display");
    void* gl = display ? library("libGL.so.1") : nullptr;
    if (!gl)
        return renderer;
    // Looked up by name instead of linked, so a system without the library or one of its functions
    // still starts and merely gets a poorer answer.
    const auto queryExtension = reinterpret_cast<GlxQueryExtension>(::dlsym(gl, "glXQueryExtension"));
    const auto getProcAddress = reinterpret_cast<GlxGetProcAddress>(::dlsym(gl, "glXGetProcAddressARB"));
    int errorBase = 0;
    int eventBase = 0;
    if (!queryExtension || !queryExtension(display, &errorBase, &eventBase))
        return renderer; // the X server offers no OpenGL
    renderer.available = true;
    // A driver without the query (not Mesa's) draws on its graphics processor.
    renderer.accelerated = true;
    const int screen = 0; // the default screen, where the windows are
    // Also sets up the driver of the screen, which the first window needs.
    const auto extensionsOf =
        reinterpret_cast<GlxQueryExtensionsString>(::dlsym(gl, "glXQueryExtensionsString"));
    const char* extensions = extensionsOf ? extensionsOf(display, screen) : nullptr;
    // An extension's functions may be called only if the screen lists the extension. The list is
    // split at spaces and compared word by word, so a longer name that merely contains this one
    // does not match.
    if (!getProcAddress || !extensions ||
        !QByteArray(extensions).split(' ').contains(QByteArrayLiteral("GLX_MESA_query_renderer")))
        return renderer;
    const auto queryInteger = reinterpret_cast<GlxQueryRendererInteger>(
        getProcAddress(reinterpret_cast<const unsigned char*>("glXQueryRendererIntegerMESA")));
    const auto queryString = reinterpret_cast<GlxQueryRendererString>(
        getProcAddress(reinterpret_cast<const unsigned char*>("glXQueryRendererStringMESA")));
    unsigned int accelerated = 1;
    // Only a successful query overrides the assumption made above: an answer of 0 makes the
    // renderer unaccelerated, while a missing or failing query leaves it accelerated.
    if (queryInteger && queryInteger(display, screen, 0, glxRendererAccelerated, &accelerated))
        renderer.accelerated = accelerated != 0;
    if (queryString) {
        if (const char* name = queryString(display, screen, 0, glxRendererDeviceId))
            renderer.name = QString::fromUtf8(name);
    }
    return renderer;
}

// Unlike the GLX probe, this one has no acceleration flag to ask for: a display that initialises
// counts as accelerated, and only the driver's name can still reveal a rasteriser. A driver named
// "swrast" therefore ends up as software in isSoftware().
Renderer eglRenderer(void* nativeDisplay)
{
    Renderer renderer;
    void* egl = nativeDisplay ? library("libEGL.so.1") : nullptr;
    if (!egl)
        return renderer;
    const auto getDisplay = reinterpret_cast<EglGetDisplay>(::dlsym(egl, "eglGetDisplay"));
    const auto initialize = reinterpret_cast<EglInitialize>(::dlsym(egl, "eglInitialize"));
    const auto getProcAddress = reinterpret_cast<EglGetProcAddress>(::dlsym(egl, "eglGetProcAddress"));
    void* display = getDisplay ? getDisplay(nativeDisplay) : nullptr;
    int major = 0;
    int minor = 0;
    // The toolkit's Wayland plug-in initialises the same display for its
    // windows, and ends it itself.
    if (!display || !initialize || !initialize(display, &major, &minor))
        return renderer;
    renderer.available = true;
    renderer.accelerated = true;
    // An extension function, hence fetched through eglGetProcAddress. Without it the name stays
    // empty, and the display counts as accelerated.
    const auto driverName =
        getProcAddress ? reinterpret_cast<EglGetDisplayDriverName>(getProcAddress("eglGetDisplayDriverName"))
                       : nullptr;
    if (driverName) {
        if (const char* name = driverName(display))
            renderer.name = QString::fromUtf8(name);
    }
    return renderer;
}

// Other platforms: whether an OpenGL context can be made at all.
Renderer probedRenderer()
{
    // The probe context lives only for this call. No name is read, so being able to create a
    // context is enough for choose() to stay with OpenGL.
    Renderer renderer;
    QOpenGLContext probe;
    renderer.available = probe.create();
    renderer.accelerated = renderer.available;
    return renderer;
}

} // namespace

// The name is checked even when the driver claims acceleration, since the probes assume it where
// they cannot ask. For example, an accelerated renderer named "LLVMpipe (256 bits)" matches
// "llvmpipe" regardless of case and gives true; an empty name matches nothing and gives false.
bool isSoftware(const Renderer& renderer)
{
    if (!renderer.available || !renderer.accelerated)
        return true;
    for (const char* rasteriser : {"llvmpipe", "softpipe", "swrast"}) {
        if (renderer.name.contains(QLatin1String(rasteriser), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void choose()
{
    // A variable set to an empty string counts as unset. With both set, the log names the first
    // one; in either case the backend is left for the toolkit to decide.
    for (const char* variable : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE"}) {
        if (!qEnvironmentVariableIsEmpty(variable)) {
            qDebug().noquote() << "Scene graph:" << qEnvironmentVariable(variable) << "as" << variable
                               << "asks";
            return;
        }
    }
    const QString platform = QGuiApplication::platformName();
    Renderer renderer;
    if (platform == QLatin1String("xcb"))
        renderer = glxRenderer();
    else if (platform.startsWith(QLatin1String("wayland")))
        renderer = eglRenderer(nativeResource("wl_display"));
    else if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        renderer = Renderer(); // nothing is shown: never worth OpenGL
    else
        renderer = probedRenderer();

    // For the log only; isSoftware() gets the name as the driver gave it.
    const QString name = renderer.name.isEmpty() ? QStringLiteral("unnamed") : renderer.name;
    // isSoftware() would also say true here; the separate branch lets the log tell missing OpenGL
    // from OpenGL drawn by the processor.
    if (!renderer.available) {
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        qDebug().noquote() << "Scene graph: software, no OpenGL on the" << platform << "display";
    } else if (isSoftware(renderer)) {
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        qDebug().noquote() << "Scene graph: software, OpenGL is drawn by the processor:" << name;
    } else {
        qDebug().noquote() << "Scene graph: OpenGL:" << name;
    }
}

} // namespace SceneGraphChoice
