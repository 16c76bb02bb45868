#pragma once
// QUILLMARK_PREFIX pointing at a folder for as long as the object lives; the setting it had
// before (or its absence) comes back afterwards.

#include "tests/Support/EnvironmentSetting.h"

#include <filesystem>

namespace quillmark::test {

class TPrefixSetting {
public:
    explicit TPrefixSetting(const std::filesystem::path& aPrefix) : FSetting("QUILLMARK_PREFIX", aPrefix.string()) {}

private:
    TEnvironmentSetting FSetting;
};

} // namespace quillmark::test
