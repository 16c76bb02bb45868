#pragma once
// A fresh directory under the system's temporary folder, removed with everything in it.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quillmark::test {

class TTemporaryDirectory {
public:
    explicit TTemporaryDirectory(const std::string& aStem = "quillmark")
    {
#ifdef _WIN32
        // No mkdtemp: a random name, taken only when this call created the folder.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && FPath.empty(); ++attempt) {
            const std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / (aStem + "-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                FPath = candidate;
            }
        }
        if (FPath.empty()) {
            throw std::runtime_error("no fresh temporary folder for " + aStem);
        }
#else
        std::string pattern = (std::filesystem::temp_directory_path() / (aStem + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
        }
        FPath = pattern;
#endif
    }
    TTemporaryDirectory(const TTemporaryDirectory&) = delete;
    TTemporaryDirectory& operator=(const TTemporaryDirectory&) = delete;
    ~TTemporaryDirectory()
    {
        std::error_code error;
        // Folders a test made read-only must become writable again to be emptied.
        for (auto it = std::filesystem::recursive_directory_iterator(FPath, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        }
        std::filesystem::remove_all(FPath, error);
    }

    const std::filesystem::path& Path() const noexcept { return FPath; }

private:
    std::filesystem::path FPath;
};

} // namespace quillmark::test
