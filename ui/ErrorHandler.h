// The top-level handler: where a failure that escapes an event handler ends.
#pragma once

#include <exception>
#include <functional>
#include <string>

// Calls an event handler. A failure that escapes it goes no further than here: it is shown by
// ShowException and the program carries on. Every handler the controls call passes through this.
void CallHandler(const std::function<void()>& handler) noexcept;

// The top-level error box: the failure's own message, titled with the application's title, with
// an OK button and the error icon, owned by the main window. A conversion error that knows its
// file and line names them on a second line: In "fw.s19", line 12.
void ShowException(const std::exception& error);

// The text that ShowException shows for a failure.
std::string ExceptionText(const std::exception& error);
