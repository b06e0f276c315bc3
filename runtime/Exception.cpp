#include "runtime/Exception.h"

#include "runtime/Strings.h"

void RaiseInvalidInteger(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::string InOutErrorMessage(const char* verb, const std::string& name, bool standard,
                              const std::string& reason)
{
    const std::string subject = standard ? name : "file \"" + EscapeControlCharacters(name) + "\"";
    return "Cannot " + std::string(verb) + " " + subject + ": " + reason;
}
