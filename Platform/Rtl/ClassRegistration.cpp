#include "Platform/Rtl/ClassRegistration.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "Platform/Ole/ClassRegistry.h"
#endif

namespace quillmark::rtl {

#ifndef _WIN32

namespace {

// What is wrong with a registered module path, as activation refuses it; empty when nothing is.
std::string ModuleProblem(const std::filesystem::path& aModule) {
  if (!aModule.is_absolute()) {
    return ", which is not an absolute path";
  }
  struct stat status {};
  if (stat(aModule.c_str(), &status) != 0) {
    return errno == ENOENT ? ", which is missing" : ", which cannot be read";
  }
  return S_ISREG(status.st_mode) ? std::string() : ", which is not a regular file";
}

}  // namespace

std::string DescribeClassRegistration(std::string_view aProgId) {
  const std::string named = "ProgID \"" + std::string(aProgId) + "\"";
  const std::string prefix = "the prefix " + quillmark::ole::PrefixDirectory().string();
  const std::optional<CLSID> clsid = quillmark::ole::FindProgId(aProgId);
  if (!clsid) {
    return named + " is not registered in " + prefix;
  }
  const std::string inPrefix = named + " in " + prefix + ": class " + quillmark::ole::GuidToString(*clsid);
  const std::optional<std::filesystem::path> module = quillmark::ole::FindInprocServer(*clsid);
  if (!module) {
    return inPrefix + ", which has no module registered";
  }
  return inPrefix + ", module " + module->string() + ModuleProblem(*module);
}

#else

std::string DescribeClassRegistration(std::string_view aProgId) {
  return "ProgID \"" + std::string(aProgId) + "\" in HKEY_CLASSES_ROOT";
}

#endif

}  // namespace quillmark::rtl
