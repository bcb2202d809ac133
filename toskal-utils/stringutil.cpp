/*
 * Trims and duplicates strings for callers that need either a cleaned value or a raw character
 * buffer.
 */
#include "stringutil.h"

#include <cstring>

std::string StringUtil::trim(std::string text)
{
    const std::string::size_type first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const std::string::size_type last = text.find_last_not_of(' ');
    // For "  ab ", first is 2 and last is 3, so two characters are kept.
    return text.substr(first, last - first + 1);
}

const char* StringUtil::copy(std::string text, const char** target)
{
    char* copied = new char[text.size() + 1];
    std::memcpy(copied, text.c_str(), text.size() + 1);
    *target = copied;
    return copied;
}
