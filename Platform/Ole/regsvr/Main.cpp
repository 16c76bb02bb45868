// quillmark-regsvr [-u] MODULE: registers (or unregisters) an in-process server
// module by calling its own DllRegisterServer (DllUnregisterServer). A module whose file is
// gone (or no longer loads) is unregistered from the registry itself: every class naming it.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"

namespace {

// Run returns kSucceeded or kFailed and main passes that on as the exit status, so these values
// must stay in step with the statuses listed in kHelp.
constexpr int kSucceeded = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

using RegistrationEntry = HRESULT (*)();

constexpr const char* kUsage = "Usage: quillmark-regsvr [-u] MODULE\n";

constexpr const char* kHelp =
    "Usage: quillmark-regsvr [-u] MODULE\n"
    "Registers the in-process server MODULE (a shared object) in the prefix by calling its\n"
    "DllRegisterServer; with -u, unregisters it by calling its DllUnregisterServer. When the\n"
    "module's file is gone or no longer loads, -u removes every class registered with that\n"
    "file, and the ProgIDs naming them, from the registry itself.\n"
    "\n"
    "  -u        unregister instead of register\n"
    "  --help    print this help\n"
    "\n"
    "The prefix is QUILLMARK_PREFIX, or ~/.quillmark when it is not set. Exit status: 0 done,\n"
    "1 the module could not be loaded or its entry point failed, 2 a usage error.\n";

// Filled by ParseArguments. When it returns true, either help is set or module is non-null; module
// points into argv and is not owned.
struct Request {
    bool help = false;
    bool unregister = false;
    const char* module = nullptr;
};

// Takes at most one -u, and only before the module: "-u x.so" parses, while "x.so -u", a repeated
// -u, a second module or another dashed word returns false. No module at all also fails.
bool ParseArguments(int argc, char** argv, Request& aRequest)
{
    // Help counts only as the sole argument; "--help x.so" falls through to the loop and is a
    // usage error.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        aRequest.help = true;
        return true;
    }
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
std::string LoadablePath(const char* aModule)
{
    std::error_code error;
    // An absolute path contains a slash, so dlopen opens that very file instead of searching. If
    // the check fails or finds nothing, the name goes on unchanged.
    if (std::filesystem::exists(aModule, error)) {
        return std::filesystem::absolute(aModule, error).string();
    }
    return aModule;
}

RegistrationEntry FindEntry(void* aHandle, const char* aName)
{
    void* symbol = dlsym(aHandle, aName);
    RegistrationEntry entry = nullptr;
    // The bytes are copied because C++ does not guarantee a cast from an object pointer to a
    // function pointer. A symbol that is not found comes out as a null entry.
    std::memcpy(&entry, &symbol, sizeof entry);
    return entry;
}

// ": <the system's text>", or nothing when the system has none for the code.
std::string ExplanationOf(HRESULT aResult)
{
    const std::string message = quillmark::ole::SystemErrorMessage(aResult);
    // The fallback text for an unknown code is recognised by comparing with it and then dropped,
    // as Run already prints the code in hex.
    return message == quillmark::ole::UnknownErrorMessage(aResult) ? std::string() : ": " + message;
}

// -u for a module that cannot be loaded: the registry's own entries naming its file go.
int UnregisterUnloadable(const char* aModule, const char* aLoadError)
{
    std::size_t removed = 0;
    const HRESULT result = quillmark::ole::UnregisterModule(aModule, removed);
    if (FAILED(result)) {
        std::fprintf(stderr, "quillmark-regsvr: cannot load %s (%s), and its registrations could not be removed\n",
                     aModule, aLoadError);
        return kFailed;
    }
    // Removing nothing counts as failure, so a mistyped module name with -u exits with 1 rather
    // than seeming to succeed.
    if (removed == 0) {
        std::fprintf(stderr, "quillmark-regsvr: cannot load %s: %s; no class is registered with it\n", aModule,
                     aLoadError);
        return kFailed;
    }
    std::printf("quillmark-regsvr: %s cannot be loaded (%s); removed the %zu class%s registered with it.\n", aModule,
                aLoadError, removed, removed == 1 ? "" : "es");
    return kSucceeded;
}

// Loads the module, calls the entry point the request selects and turns the outcome into an exit
// status. Only a failed load with -u falls back to the registry; a missing or failing entry point
// does not.
int Run(const Request& aRequest)
{
    const char* entryName = aRequest.unregister ? "DllUnregisterServer" : "DllRegisterServer";
    std::error_code error;
    // Links are followed, so a link to a regular file counts as one. A check that fails for a
    // reason other than absence gives neither accepted type, and the module is not loaded.
    const auto kind = std::filesystem::status(aRequest.module, error).type();
    // A FIFO or device would block or mislead the loader: only a regular file is loaded.
    const bool loadable = kind == std::filesystem::file_type::regular || kind == std::filesystem::file_type::not_found;
    // not_found is let through because a bare name such as "libx.so" may still be on the library
    // search path. RTLD_NOW makes unresolved symbols fail here, not midway through the entry
    // point.
    void* handle = loadable ? dlopen(LoadablePath(aRequest.module).c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (handle == nullptr) {
        // dlerror is asked only when dlopen really ran, and its text is copied at once, since a
        // later dl call may overwrite it.
        const std::string loadError = loadable ? dlerror() : "not a regular file";
        if (aRequest.unregister) {
            return UnregisterUnloadable(aRequest.module, loadError.c_str());
        }
        std::fprintf(stderr, "quillmark-regsvr: cannot load %s: %s\n", aRequest.module, loadError.c_str());
        return kFailed;
    }
    const RegistrationEntry entry = FindEntry(handle, entryName);
    if (entry == nullptr) {
        std::fprintf(stderr, "quillmark-regsvr: %s has no entry point %s\n", aRequest.module, entryName);
        dlclose(handle);
        return kFailed;
    }
    const HRESULT result = entry();
    // The entry point must have returned before this, as its code may be unmapped here. The result
    // is a plain number and stays usable.
    dlclose(handle);
    if (FAILED(result)) {
        std::fprintf(stderr, "quillmark-regsvr: %s in %s failed with 0x%08X%s\n", entryName, aRequest.module,
                     static_cast<unsigned>(result), ExplanationOf(result).c_str());
        return kFailed;
    }
    std::printf("quillmark-regsvr: %s in %s succeeded.\n", entryName, aRequest.module);
    return kSucceeded;
}

} // namespace

int main(int argc, char** argv)
{
    Request request;
    if (!ParseArguments(argc, argv, request)) {
        std::fputs(kUsage, stderr);
        return kUsageError;
    }
    if (request.help) {
        // Output is buffered, so a write error may show only at the flush; both results decide the
        // status.
        return std::fputs(kHelp, stdout) >= 0 && std::fflush(stdout) == 0 ? kSucceeded : kFailed;
    }
    CoInitialize(nullptr);
    // The status is kept so that CoUninitialize runs after success and failure alike.
    const int status = Run(request);
    CoUninitialize();
    return status;
}
