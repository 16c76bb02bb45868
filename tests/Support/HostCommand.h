#pragma once
// A host program run as a command, for the checks of our files by peers (python3's readers,
// LibreOffice): its exit status and what it wrote to either stream.

#include <array>
#include <cstdio>
#include <string>
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace quillmark::test {

struct CommandOutcome {
    int status = -1; // -1 when it could not be started or did not exit
    std::string output;
};

inline CommandOutcome RunCommand(const std::string& aCommand)
{
#ifdef _WIN32
    // The checks' programs are the host's, which a Windows build cannot start: every check that
    // needs one is skipped.
    return CommandOutcome{-1, "no host program runs under Windows: " + aCommand};
#else
    CommandOutcome outcome;
    FILE* pipe = ::popen((aCommand + " 2>&1").c_str(), "r");
    if (!pipe)
        return outcome;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        outcome.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
#endif
}

} // namespace quillmark::test
