#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace korvalin::test
{

/** Gives one environment variable a value (or none) for the object's lifetime, then puts back the value
    it had before, or unsets it again if it had none. */
class ScopedEnvironmentVariable
{
public:
    /** Only remembers the current value, for code that changes the variable later. */
    explicit ScopedEnvironmentVariable (const char* variableName)
        : name (variableName)
    {
        if (const char* value = std::getenv (variableName))
            previous = value;
    }

    /** Sets the variable to value, or unsets it when value is nullptr. */
    ScopedEnvironmentVariable (const char* variableName, const char* value)
        : ScopedEnvironmentVariable (variableName)
    {
        set (name.c_str(), value);
    }

    ~ScopedEnvironmentVariable()
    {
        set (name.c_str(), previous.has_value() ? previous->c_str() : nullptr);
    }

    ScopedEnvironmentVariable (const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator= (const ScopedEnvironmentVariable&) = delete;

private:
    static void set (const char* variableName, const char* value)
    {
        if (value != nullptr)
            ::setenv (variableName, value, 1);
        else
            ::unsetenv (variableName);
    }

    std::string name;
    std::optional<std::string> previous;
};

} // namespace korvalin::test
