#pragma once
// QUILLMARK_PREFIX pointing at a folder for as long as the object lives; the setting it had
// before (or its absence) comes back afterwards.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace quillmark::test {

class TPrefixSetting {
public:
    explicit TPrefixSetting(const std::filesystem::path& aPrefix)
    {
        if (const char* previous = std::getenv("QUILLMARK_PREFIX"))
            FPrevious = previous;
        setenv("QUILLMARK_PREFIX", aPrefix.c_str(), 1);
    }
    TPrefixSetting(const TPrefixSetting&) = delete;
    TPrefixSetting& operator=(const TPrefixSetting&) = delete;
    ~TPrefixSetting()
    {
        if (FPrevious)
            setenv("QUILLMARK_PREFIX", FPrevious->c_str(), 1);
        else
            unsetenv("QUILLMARK_PREFIX");
    }

private:
    std::optional<std::string> FPrevious;
};

} // namespace quillmark::test
