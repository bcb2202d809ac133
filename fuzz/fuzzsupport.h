#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace FuzzSupport
{

// An application object and a silent log, so millions of runs neither need a
// display nor print a line each.
void setUp();

// A file of this process in the temporary folder, holding exactly `data`.
QString writeInput(const char* name, const std::uint8_t* data, std::size_t size);

} // namespace FuzzSupport

#endif // FUZZSUPPORT_H
