// A fresh prefix directory for one test: QUILLMARK_PREFIX points at it while
// the object lives, and the folder goes with it.
#pragma once

#include "tests/Support/PrefixSetting.h"
#include "tests/Support/TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace quillmark::test {

class TemporaryPrefix {
public:
    TemporaryPrefix() = default;
    TemporaryPrefix(const TemporaryPrefix&) = delete;
    TemporaryPrefix& operator=(const TemporaryPrefix&) = delete;

    const std::filesystem::path& Path() const { return FFolder.Path(); }

    // Writes a file below the prefix, making its folders.
    void Write(const std::filesystem::path& aRelative, const std::string& aContent) const
    {
        const std::filesystem::path file = Path() / aRelative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << aContent;
    }

    // The whole file; empty when it cannot be read.
    static std::string Read(const std::filesystem::path& aFile)
    {
        std::ifstream stream(aFile, std::ios::binary | std::ios::ate);
        const std::streamoff size = stream ? static_cast<std::streamoff>(stream.tellg()) : 0;
        std::string content(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
        stream.seekg(0);
        stream.read(content.data(), static_cast<std::streamsize>(content.size()));
        return content;
    }

private:
    // Declared in this order so that the setting is restored before the folder goes.
    quillmark::test::TTemporaryDirectory FFolder{"quillmark-prefix"};
    quillmark::test::TPrefixSetting FSetting{FFolder.Path()};
};

} // namespace quillmark::test
