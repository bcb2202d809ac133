// Command tool stand-in: hands one one-character command to the running
// engine and ends, always within its time limit (at most 25 s).
#include "commandclient.h"
#include "parentwatch.h"
#include "quietlog.h"
#include "scenario.h"
#include "simpaths.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace
{

const int longestWaitMs = 25000;

void tell(FILE* stream, const QString& text)
{
    std::fprintf(stream, "toskal-sdk: %s\n", text.toUtf8().constData());
    // The hanging branch never returns from main, so its line would stay in the buffer without
    // this.
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv)
{
    ParentWatch::endWithParent();
    dropDebugMessages();
    QCoreApplication app(argc, argv);

    const QStringList arguments = app.arguments();
    // size() counts UTF-16 units, so a character that needs two of them, such as an emoji, is
    // turned away here too.
    if (arguments.size() != 2 || arguments.at(1).size() != 1) {
        tell(stderr, QStringLiteral("usage: toskal-sdk <one-character command>"));
        return 64;
    }
    const QString command = arguments.at(1);

    const SimPaths paths = SimPaths::fromSettings();
    const Scenario scenario = Scenario::load(paths.workingDirectory);
    // Both scenario cases are settled before a client exists, so the engine gets no command;
    // failing wins when both are set.
    if (scenario.toolFails) {
        tell(stderr, QStringLiteral("failing with code %1 as the scenario asks").arg(scenario.toolExitCode));
        return scenario.toolExitCode;
    }
    if (scenario.toolHangs) {
        tell(stdout, QStringLiteral("hanging as the scenario asks"));
        for (;;)
            ::pause();
    }

    CommandClient client(paths.commandPipe, paths.replyPipe);
    // The scenario's limit is capped: 5000 stays 5000, while 40000 becomes 25000.
    switch (client.send(command, qMin(scenario.toolTimeoutMs, longestWaitMs))) {
    case CommandClient::Answered:
        // For an answered command detail() holds the engine's reply word; anything but "ok", such
        // as "unknown" or "invalid", ends with exit code 3.
        if (client.detail() == QLatin1String("ok")) {
            tell(stdout, QStringLiteral("engine took command %1").arg(command));
            return 0;
        }
        tell(stderr, QStringLiteral("engine refused command %1: %2").arg(command, client.detail()));
        return 3;
    case CommandClient::NoEngine:
        tell(stderr, client.detail());
        return 2;
    case CommandClient::NoAnswer:
        tell(stderr, client.detail());
        return 4;
    case CommandClient::BadChannel:
        tell(stderr, client.detail());
        return 5;
    }
    // Reached only if send() returns a value none of the cases names.
    return 5;
}
