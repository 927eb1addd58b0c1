// Helpers of the Lua bindings: engine code run under a Lua call, and numbers that come from Lua.
#pragma once

#include <lua.hpp>

#include <cxxabi.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <exception>
#include <string>
#include <typeinfo>

namespace velmora {

// Whether the exception being handled is a Lua error (Lua built as C++ throws a pointer to its
// internal lua_longjmp record), which must travel on to Lua's own handler.
inline bool IsLuaError()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type && std::strstr(type->name(), "lua_longjmp") != nullptr;
}

// Runs the body of a function Lua called and returns its result count. A C++ exception becomes
// a Lua error with its message, so none crosses Lua's C API; Lua's own errors pass through.
template <class Body>
int GuardEngine(lua_State* state, Body&& body)
{
    std::string message;
    try {
        return body();
    } catch (const std::exception& failure) {
        message = failure.what();
    } catch (...) {
        if (IsLuaError())
            throw;
        message = "unknown C++ exception";
    }
    return luaL_error(state, "%s", message.c_str());
}

// The integer a Lua number stands for, truncated toward zero. Returns true (refused) for NaN,
// the infinities, values outside [low, high], and when `whole` a value with a fraction.
inline bool ToInteger(lua_Number number, int64_t low, int64_t high, bool whole, int64_t& out)
{
    if (!std::isfinite(number))
        return true;
    double truncated = std::trunc(static_cast<double>(number));
    if (whole && truncated != number)
        return true;
    if (truncated < static_cast<double>(low) || truncated > static_cast<double>(high))
        return true;
    out = static_cast<int64_t>(truncated);
    return false;
}

// The argument at `index` as an integer in [low, high] (whole numbers only); true when it is
// not a number or is refused.
inline bool IntegerArgument(lua_State* state, int index, int64_t low, int64_t high, int64_t& out)
{
    return lua_type(state, index) != LUA_TNUMBER || ToInteger(lua_tonumber(state, index), low, high, true, out);
}

inline std::string ToString(lua_State* state, int index)
{
    size_t size = 0;
    const char* text = lua_tolstring(state, index, &size);
    return text ? std::string(text, size) : std::string();
}

}  // namespace velmora
