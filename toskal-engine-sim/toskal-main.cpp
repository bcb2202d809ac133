// Engine stand-in: reports a plausible engine status through the status file
// and takes commands from toskal-sdk. Steered by a scenario (see scenario.h).
#include "globalsettings.h"
#include "parentwatch.h"
#include "quietlog.h"
#include "scenario.h"
#include "simengine.h"
#include "simpaths.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    ParentWatch::endWithParent();
    dropDebugMessages();
    QCoreApplication app(argc, argv);

    const SimPaths paths = SimPaths::fromSettings();
    const Scenario scenario = Scenario::load(paths.workingDirectory);
    if (scenario.outlivesParent)
        ParentWatch::outliveParent();
    else
        ParentWatch::endWithInputPipe(&app);
    SimEngine engine(paths, scenario, GS::instance()->inputMode);
    QTimer::singleShot(0, &engine, &SimEngine::start);
    return app.exec();
}
