// quillmark-regsvr [-u] MODULE: registers (or unregisters) an in-process server
// module by calling its own DllRegisterServer (DllUnregisterServer).
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Platform/Ole/Ole.h"

namespace {

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

using RegistrationEntry = HRESULT (*)();

struct Request {
  bool unregister = false;
  const char* module = nullptr;
};

bool ParseArguments(int argc, char** argv, Request& aRequest) {
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "-u") == 0 && !aRequest.unregister && aRequest.module == nullptr) {
      aRequest.unregister = true;
    } else if (argv[index][0] != '-' && aRequest.module == nullptr) {
      aRequest.module = argv[index];
    } else {
      return false;
    }
  }
  return aRequest.module != nullptr;
}

// dlopen searches the library path for a bare name; a file that exists is meant as it is.
std::string LoadablePath(const char* aModule) {
  std::error_code error;
  if (std::filesystem::exists(aModule, error)) {
    return std::filesystem::absolute(aModule, error).string();
  }
  return aModule;
}

RegistrationEntry FindEntry(void* aHandle, const char* aName) {
  void* symbol = dlsym(aHandle, aName);
  RegistrationEntry entry = nullptr;
  std::memcpy(&entry, &symbol, sizeof entry);
  return entry;
}

// ": <the system's text>", or nothing when the system has none for the code.
std::string ExplanationOf(HRESULT aResult) {
  const std::string message = quillmark::ole::SystemErrorMessage(aResult);
  return message == quillmark::ole::UnknownErrorMessage(aResult) ? std::string() : ": " + message;
}

int Run(const Request& aRequest) {
  const char* entryName = aRequest.unregister ? "DllUnregisterServer" : "DllRegisterServer";
  void* handle = dlopen(LoadablePath(aRequest.module).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "quillmark-regsvr: cannot load %s: %s\n", aRequest.module, dlerror());
    return kFailed;
  }
  const RegistrationEntry entry = FindEntry(handle, entryName);
  if (entry == nullptr) {
    std::fprintf(stderr, "quillmark-regsvr: %s has no entry point %s\n", aRequest.module,
                 entryName);
    dlclose(handle);
    return kFailed;
  }
  const HRESULT result = entry();
  dlclose(handle);
  if (FAILED(result)) {
    std::fprintf(stderr, "quillmark-regsvr: %s in %s failed with 0x%08X%s\n", entryName,
                 aRequest.module, static_cast<unsigned>(result), ExplanationOf(result).c_str());
    return kFailed;
  }
  std::printf("quillmark-regsvr: %s in %s succeeded.\n", entryName, aRequest.module);
  return kSucceeded;
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  if (!ParseArguments(argc, argv, request)) {
    std::fprintf(stderr, "Usage: quillmark-regsvr [-u] MODULE\n");
    return kUsageError;
  }
  CoInitialize(nullptr);
  const int status = Run(request);
  CoUninitialize();
  return status;
}
