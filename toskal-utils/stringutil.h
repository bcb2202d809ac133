#ifndef STRINGUTIL_H
#define STRINGUTIL_H

#include <string>

class StringUtil
{
public:
    // Removes leading and trailing spaces (byte 32 only; tabs stay).
    static std::string trim(std::string text);
    // Stores a newly allocated zero-terminated copy of text through target and
    // returns it. The text previously pointed at is not released.
    static const char* copy(std::string text, const char** target);
};

#endif // STRINGUTIL_H
