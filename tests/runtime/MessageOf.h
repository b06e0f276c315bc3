// The message of the EInOutError an action raises, for tests that check what the user is told.
#pragma once

#include "runtime/Exception.h"

#include <functional>
#include <string>

inline std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EInOutError& error) {
        return error.Message;
    }
    return "no EInOutError";
}
