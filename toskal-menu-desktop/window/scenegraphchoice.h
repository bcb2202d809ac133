#ifndef SCENEGRAPHCHOICE_H
#define SCENEGRAPHCHOICE_H

#include <QString>

// Chooses how the scene is drawn, before the first window: the OpenGL scene
// graph where a graphics processor draws OpenGL, the software scene graph
// where OpenGL is missing or rasterised by the processor (Mesa's llvmpipe,
// softpipe or swrast: virtual machines, remote sessions, machines without a
// GPU driver), which draws the same scene for a fraction of the work. It asks
// the display's GL driver (GLX on X11, EGL on Wayland) without making an
// OpenGL context; the toolkit makes its own where the OpenGL scene graph is
// used. QT_QUICK_BACKEND (or QMLSCENE_DEVICE) decides instead where set. The
// choice is logged in one line.
namespace SceneGraphChoice
{

struct Renderer {
    // Whether OpenGL can be had at all on this display.
    bool available = false;
    // Whether the driver says it draws on a graphics processor; where it does
    // not say, its name decides.
    bool accelerated = false;
    QString name;
};

// Whether the renderer is drawn by the processor.
bool isSoftware(const Renderer& renderer);

// Needs the application object.
void choose();

} // namespace SceneGraphChoice

#endif // SCENEGRAPHCHOICE_H
