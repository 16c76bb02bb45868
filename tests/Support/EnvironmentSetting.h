#pragma once
// An environment variable of this process set (or removed) for as long as the object lives; the
// value it had before (or its absence) comes back afterwards. POSIX and Windows alike.

#include <cstdlib>
#include <optional>
#include <string>

namespace quillmark::test {

// Sets aName to aValue, or removes it when aValue is empty.
inline void SetEnvironmentValue(const char* aName, const std::optional<std::string>& aValue)
{
#ifdef _WIN32
    _putenv_s(aName, aValue ? aValue->c_str() : ""); // an empty value removes the variable
#else
    if (aValue)
        setenv(aName, aValue->c_str(), 1);
    else
        unsetenv(aName);
#endif
}

class TEnvironmentSetting {
public:
    TEnvironmentSetting(const char* aName, const std::optional<std::string>& aValue) : FName(aName)
    {
        if (const char* previous = std::getenv(aName))
            FPrevious = previous;
        SetEnvironmentValue(aName, aValue);
    }
    TEnvironmentSetting(const TEnvironmentSetting&) = delete;
    TEnvironmentSetting& operator=(const TEnvironmentSetting&) = delete;
    ~TEnvironmentSetting() { SetEnvironmentValue(FName.c_str(), FPrevious); }

private:
    std::string FName;
    std::optional<std::string> FPrevious;
};

} // namespace quillmark::test
