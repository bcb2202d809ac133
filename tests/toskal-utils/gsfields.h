#ifndef GSFIELDS_H
#define GSFIELDS_H

#include <QMap>
#include <QString>

#include <functional>
#include <vector>

class GS;

// How a line of the engine configuration file is converted.
enum class ConfKind {
    Bytes,       // byte string: the value text
    Text,        // text pointer: a copy of the value text
    DerivedPath, // byte string replaced by a path in the working directory
    Int,         // number truncated toward zero
    Real,        // the number
    FlagNonZero, // true when the number is not 0
    FlagOne,     // true only when the number equals 1
    InputMode,   // 1 when the number is not 0
    Nothing,     // a line that sets no field
};

struct ConfLine {
    int index;
    QString name;
    ConfKind kind;
    std::function<QString(const GS&)> value;
};

// The 124 lines of the configuration file in order, each with the field it
// sets; values are rendered as text so comparisons print readable failures.
const std::vector<ConfLine>& confLines();

// Every public field of the settings object, by name, rendered as text.
QMap<QString, QString> describe(const GS& gs);

// Text forms used by describe(): 17 significant digits for reals, "<null>"
// for an unset text pointer.
QString realText(double value);
QString textPointerText(const char* text);

#endif // GSFIELDS_H
