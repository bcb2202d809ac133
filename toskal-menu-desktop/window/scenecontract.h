#ifndef SCENECONTRACT_H
#define SCENECONTRACT_H

class EngineState;
class QQmlEngine;
class SceneState;

// What the scene and the application share, registered with the scene's
// engine as the module "Toskal.Engine 1.0": the codes EngineStatus (the engine
// status codes, EngineStatus.NotCalibrated) and Command (the command codes of
// enginecommands.h, Command.StylusInput, for mainwindow.runCommand), which
// only name the numbers that live in the C++ headers; and the two typed
// singletons the scene binds to, EngineState (the engine's state) and
// SceneState (the window's).
namespace SceneContract
{

constexpr const char* Module = "Toskal.Engine";

// Registers all of them once per process; call it before the first scene
// loads.
void registerTypes();

// The state objects the scenes of engine bind to; given before its first
// scene loads, and living as long as the engine's scenes. Each engine has
// its own pair.
void provideState(QQmlEngine* engine, EngineState* engineState, SceneState* sceneState);

} // namespace SceneContract

#endif // SCENECONTRACT_H
