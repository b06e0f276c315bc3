// Text between the program's UTF-8 strings and the wide-character strings of the Windows calls.
// Windows only.
#pragma once

#include <string>
#include <string_view>

// Converts UTF-8 to UTF-16. False when the bytes are not valid UTF-8: such a name is refused
// rather than handed on in a form that could name some other file.
bool WideFromUtf8(std::string_view utf8, std::wstring& wide);
std::string Utf8FromWide(std::wstring_view wide);

// The system's text for an error code, in UTF-8 and in the user's language, without the line end
// and final period of the message table; "System error N" for a code the table lacks.
std::string SystemErrorText(unsigned long code);
