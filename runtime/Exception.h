// Failures that the core raises and only the application's top-level handler catches.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// Base of every failure the program raises: a std::exception that carries its message.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }

    std::string Message;
};

// An input/output failure. The message names the operation, the path and the system's reason,
// e.g. Cannot create file "out.s19": Permission denied
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// The message of an EInOutError about a file: Cannot <verb> file "<path>": <reason>, with the
// path's control characters escaped. A standard stream has no path and is named as it is:
// Cannot read standard input: <reason>.
std::string InOutErrorMessage(const char* verb, const std::string& name, bool standard,
                              const std::string& reason);

// An output that was not to replace a file found its name taken: the file existed, or another
// program made it while the output was written. Nothing was replaced.
class EFileExists : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// The memory the program asked for was not there, told with the file it was working on:
// Not enough memory to load "fw.hex"
class EOutOfMemory : public Exception {
public:
    using Exception::Exception;
};

// A failed string-to-integer conversion: "'<text>' is not a valid integer value".
// A loader that knows where the text came from adds the file and the 1-based line; the message
// itself never changes. Line 0 means the place is unknown.
class EConvertError : public Exception {
public:
    using Exception::Exception;

    std::string FileName;
    std::int64_t Line = 0;
};

// Raises EConvertError "'<text>' is not a valid integer value", the failure of converting text to
// an integer. No record's digits are converted as numbers of their own: the digit codec
// (runtime/HexCodec) reads them. An S-record whose count leaves no room for its checksum fails
// with the message that conversion gives, all the same.
[[noreturn]] void RaiseInvalidInteger(std::string_view text);
