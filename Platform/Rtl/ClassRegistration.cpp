/*
 * Builds one sentence on what the class registry holds for a ProgID, following the chain from
 * ProgID to class to module path. The lookup stops at the first link that is absent and says which
 * one; when a path is found, ModuleProblem adds what is wrong with it, or nothing. Nothing is
 * loaded or activated on the way.
 */
#include "Platform/Rtl/ClassRegistration.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "Platform/Ole/ClassRegistry.h"

namespace quillmark::rtl {

namespace {

// Where the class registry is: the prefix's files, or the system's registry.
std::string RegistryPlace()
{
#ifdef _WIN32
    return "HKEY_CLASSES_ROOT";
#else
    return "the prefix " + quillmark::ole::PrefixDirectory().string();
#endif
}

// What is wrong with a registered module path, as activation refuses it; empty when nothing is.
std::string ModuleProblem(const std::filesystem::path& aModule)
{
    if (!aModule.is_absolute()) {
        return ", which is not an absolute path";
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(aModule, error);
    // Tested before error, because a missing file may set error too and would then be reported as
    // unreadable.
    if (status.type() == std::filesystem::file_type::not_found) {
        return ", which is missing";
    }
    if (error) {
        return ", which cannot be read";
    }
    // Links were followed by status, so a link to a regular file passes, while a folder does not.
    return std::filesystem::is_regular_file(status) ? std::string() : ", which is not a regular file";
}

} // namespace

std::string DescribeClassRegistration(std::string_view aProgId)
{
    const std::string named = "ProgID \"" + std::string(aProgId) + "\"";
    const std::string place = RegistryPlace();
    const std::optional<CLSID> clsid = quillmark::ole::FindProgId(aProgId);
    if (!clsid) {
        return named + " is not registered in " + place;
    }
    const std::string registered = named + " in " + place + ": class " + quillmark::ole::GuidToString(*clsid);
    const std::optional<std::filesystem::path> module = quillmark::ole::FindInprocServer(*clsid);
    if (!module) {
        return registered + ", which has no module registered";
    }
    return registered + ", module " + module->string() + ModuleProblem(*module);
}

} // namespace quillmark::rtl
