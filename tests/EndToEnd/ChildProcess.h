#pragma once
// Runs a program as a child process in a chosen working directory and environment, optionally
// as another user, and gives back its exit status and what it wrote. For the end-to-end tests
// and the program benchmark.

#include <fcntl.h>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace quillmark::test {

struct TChildResult {
    int ExitCode = -1; // the exit status, or 128 + the signal that ended the child
    std::string Out;   // standard output
    std::string Err;   // standard error
};

struct TChildOptions {
    std::filesystem::path WorkingDirectory;
    // Variables to set (value) or remove (nullopt) on top of this process's environment.
    std::map<std::string, std::optional<std::string>> Environment;
    // Run as this user and group instead (the caller must be root).
    std::optional<uid_t> User;
    std::optional<gid_t> Group;
    // Discard output instead of capturing it (the benchmark).
    bool DiscardOutput = false;
    // Standard output goes to this file (opened for writing: /dev/full) instead of being captured.
    std::optional<std::filesystem::path> OutputFile;
    // The child starts with its standard output closed.
    bool CloseOutput = false;
};

namespace detail {
inline std::vector<std::string> ChildEnvironment(const TChildOptions& anOptions)
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& [name, value] : anOptions.Environment) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables) {
        result.push_back(name + "=" + value);
    }
    return result;
}

inline std::vector<char*> CStrings(std::vector<std::string>& aStrings)
{
    std::vector<char*> pointers;
    for (std::string& text : aStrings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// An unnamed temporary file the child writes into and the parent reads afterwards.
class TCaptureFile {
public:
    TCaptureFile() : FFile(std::tmpfile())
    {
        if (FFile == nullptr) {
            throw std::runtime_error(std::string("tmpfile: ") + std::strerror(errno));
        }
    }
    TCaptureFile(const TCaptureFile&) = delete;
    TCaptureFile& operator=(const TCaptureFile&) = delete;
    ~TCaptureFile() { std::fclose(FFile); }
    int Descriptor() const { return fileno(FFile); }
    std::string Contents() const
    {
        std::string text;
        std::rewind(FFile);
        char buffer[4096];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, FFile)) > 0) {
            text.append(buffer, count);
        }
        return text;
    }

private:
    std::FILE* FFile;
};

// In the child between fork and exec: only async-signal-safe calls, then _exit on failure.
[[noreturn]] inline void ExecChild(const TChildOptions& anOptions, int anOut, int anErr, char* const* anArgv,
                                   char* const* anEnvp)
{
    if (dup2(anOut, STDOUT_FILENO) < 0 || dup2(anErr, STDERR_FILENO) < 0) {
        _exit(126);
    }
    if (anOptions.CloseOutput) {
        close(STDOUT_FILENO);
    }
    // Root's own groups go too, so the child has no rights but the user's.
    if (anOptions.Group && (setgroups(0, nullptr) != 0 || setgid(*anOptions.Group) != 0)) {
        _exit(126);
    }
    if (anOptions.User && setuid(*anOptions.User) != 0) {
        _exit(126);
    }
    if (!anOptions.WorkingDirectory.empty() && chdir(anOptions.WorkingDirectory.c_str()) != 0) {
        _exit(126);
    }
    execve(anArgv[0], anArgv, anEnvp);
    _exit(127);
}
} // namespace detail

inline TChildResult RunChild(const std::filesystem::path& aProgram, const std::vector<std::string>& anArgs,
                             const TChildOptions& anOptions = {})
{
    std::vector<std::string> argv{aProgram.string()};
    argv.insert(argv.end(), anArgs.begin(), anArgs.end());
    std::vector<std::string> envp = detail::ChildEnvironment(anOptions);
    std::vector<char*> argvPointers = detail::CStrings(argv);
    std::vector<char*> envpPointers = detail::CStrings(envp);

    detail::TCaptureFile out;
    detail::TCaptureFile err;
    int outFd = out.Descriptor();
    int errFd = err.Descriptor();
    int nullFd = -1;
    if (anOptions.DiscardOutput) {
        nullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        outFd = errFd = nullFd;
    }
    int outputFileFd = -1;
    if (anOptions.OutputFile) {
        outputFileFd = open(anOptions.OutputFile->c_str(), O_WRONLY | O_CLOEXEC);
        if (outputFileFd < 0) {
            throw std::runtime_error("cannot open " + anOptions.OutputFile->string() + ": " + std::strerror(errno));
        }
        outFd = outputFileFd;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        detail::ExecChild(anOptions, outFd, errFd, argvPointers.data(), envpPointers.data());
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (nullFd >= 0) {
        close(nullFd);
    }
    if (outputFileFd >= 0) {
        close(outputFileFd);
    }
    TChildResult result;
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!anOptions.DiscardOutput) {
        result.Out = out.Contents();
        result.Err = err.Contents();
    }
    return result;
}

} // namespace quillmark::test
