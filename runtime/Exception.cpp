#include "runtime/Exception.h"

#include "runtime/Convert.h"

std::string InOutErrorMessage(const char* verb, const std::string& name, bool standard,
                              const std::string& reason)
{
    const std::string subject = standard ? name : "file \"" + EscapeControlCharacters(name) + "\"";
    return "Cannot " + std::string(verb) + " " + subject + ": " + reason;
}
