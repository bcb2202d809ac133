#ifndef SCENECONTRACT_H
#define SCENECONTRACT_H

// The codes the scene and the application share, registered with the scene's
// engine as the module "Toskal.Engine 1.0": EngineStatus (the engine status
// codes, EngineStatus.NotCalibrated) and Command (the command codes of
// enginecommands.h, Command.StylusInput, for mainwindow.runCommand). Neither
// can be created in the scene; they only name the numbers, which live in the
// C++ headers alone.
namespace SceneContract
{

constexpr const char* Module = "Toskal.Engine";

// Registers both once per process; call it before the first scene loads.
void registerTypes();

} // namespace SceneContract

#endif // SCENECONTRACT_H
