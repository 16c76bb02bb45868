/*
 * Runs the quillmark-regsvr tool as a child process and judges it by its exit status, its output
 * and the registry files it leaves below a temporary prefix. A TemporaryPrefix must exist before
 * RunRegsvr is called for a module, because the child takes over QUILLMARK_PREFIX from the test
 * process; that is also why CLSIDFromProgID, called in the test process, sees what the tool wrote.
 * The last test leaves the tool aside and calls the registry functions directly.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "tests/Platform/Ole/TemporaryPrefix.h"

namespace {

using quillmark::test::TemporaryPrefix;

struct Outcome {
    int status;
    std::string output; // standard output and standard error together
};

// The arguments go to the shell as they stand, so a caller has to quote paths, and an empty string
// runs the tool without arguments. A status of -1 means that the pipe could not be opened or that
// the command did not exit normally.
Outcome RunRegsvr(const std::string& anArguments)
{
    // popen passes on standard output alone; 2>&1 adds standard error, where messages would
    // otherwise bypass the captured text.
    const std::string command = std::string("'") + QUILLMARK_REGSVR + "' " + anArguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {-1, "popen failed"};
    }
    std::string output;
    std::array<char, 256> buffer{};
    // One call delivers at most 255 characters, so a longer line arrives in pieces that are joined
    // here. Reading to the end before pclose keeps the child from blocking on a full pipe.
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        output += buffer.data();
    }
    const int status = pclose(pipe);
    // pclose gives a wait status, not the exit code: on Linux an exit with 2 comes back as 512,
    // from which WEXITSTATUS takes the 2.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The path must not contain a single quote itself, as that would end the quoting early.
std::string Quoted(const char* aPath) { return std::string("'") + aPath + "'"; }

TEST(Regsvr, RegistersAndUnregistersAModuleThroughItsOwnEntryPoints)
{
    TemporaryPrefix prefix;
    const Outcome registered = RunRegsvr(Quoted(TEST_COUNTER_SERVER));
    EXPECT_EQ(registered.status, 0) << registered.output;
    EXPECT_NE(registered.output.find("DllRegisterServer"), std::string::npos) << registered.output;
    // Reading the files pins down the stored form, a single line ending in a newline, which a
    // lookup through the API would not show.
    EXPECT_EQ(TemporaryPrefix::Read(prefix.Path() / "registry/progid/Quillmark.TestCounter"),
              "{5A1E0001-1234-4ABC-8D01-020304050607}\n");
    EXPECT_EQ(
        TemporaryPrefix::Read(prefix.Path() / "registry/clsid/{5A1E0001-1234-4ABC-8D01-020304050607}/InprocServer32"),
        std::string(TEST_COUNTER_SERVER) + "\n");
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Quillmark.TestCounter", &clsid), S_OK);

    const Outcome unregistered = RunRegsvr("-u " + Quoted(TEST_COUNTER_SERVER));
    EXPECT_EQ(unregistered.status, 0) << unregistered.output;
    EXPECT_EQ(CLSIDFromProgID(u"Quillmark.TestCounter", &clsid), CO_E_CLASSSTRING);
    EXPECT_FALSE(std::filesystem::exists(prefix.Path() / "registry/clsid/{5A1E0001-1234-4ABC-8D01-020304050607}"));
}

TEST(Regsvr, ReportsFailuresAndUsageErrorsWithTheirOwnStatus)
{
    TemporaryPrefix prefix;
    // Status 2 stands for a command line the tool cannot use, status 1 for a module that does not
    // load or lacks the entry point for the direction asked for.
    const struct {
        std::string arguments;
        int status;
        const char* says;
    } cases[] = {
        {"", 2, "Usage: quillmark-regsvr [-u] MODULE"},
        {"-x module.so", 2, "Usage:"},
        {"a.so b.so", 2, "Usage:"},
        {Quoted((prefix.Path() / "absent.so").c_str()), 1, "cannot load"},
        {Quoted(TEST_MODULE_WITHOUT_ENTRY_POINTS), 1, "has no entry point DllRegisterServer"},
        {"-u " + Quoted(TEST_MODULE_WITHOUT_ENTRY_POINTS), 1, "has no entry point DllUnregisterServer"},
    };
    for (const auto& failure : cases) {
        const Outcome outcome = RunRegsvr(failure.arguments);
        EXPECT_EQ(outcome.status, failure.status) << failure.arguments;
        EXPECT_NE(outcome.output.find(failure.says), std::string::npos) << outcome.output;
        // Exactly one newline: a failure takes a single line, whereas --help prints its usage line
        // and more after it.
        EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1) << outcome.output;
    }
}

TEST(Regsvr, FailingRegistrationGivesStatusOneAndTheCode)
{
    TemporaryPrefix prefix;
    // A file where the registry folder should be: nothing can be written below it.
    prefix.Write("registry", "in the way");
    const Outcome outcome = RunRegsvr(Quoted(TEST_COUNTER_SERVER));
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    // The message has to name the entry point, the module path as it was given, and the failing
    // HRESULT in hex.
    const std::string expected = std::string("DllRegisterServer in ") + TEST_COUNTER_SERVER + " failed with 0x80040201";
    EXPECT_NE(outcome.output.find(expected), std::string::npos) << outcome.output;
}

TEST(Regsvr, HelpSaysWhatItDoesAndSucceeds)
{
    const Outcome help = RunRegsvr("--help");
    EXPECT_EQ(help.status, 0) << help.output;
    // A search backwards from position 0 can match at the very start only, so this tests how the
    // output begins.
    EXPECT_EQ(help.output.rfind("Usage: quillmark-regsvr [-u] MODULE\n", 0), 0u) << help.output;
    // With the blank behind it, "-u " does not occur in the usage line, where a bracket follows;
    // the option must be explained separately.
    EXPECT_NE(help.output.find("-u "), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("QUILLMARK_PREFIX"), std::string::npos) << help.output;
}

TEST(Regsvr, UnregisteringAModuleWhoseFileIsGoneRemovesItsClassesFromTheRegistry)
{
    TemporaryPrefix prefix;
    // A copy can be deleted later without taking away the built server that other tests load.
    const std::filesystem::path copy = prefix.Path() / "copied-server.so";
    std::filesystem::copy_file(TEST_COUNTER_SERVER, copy);
    ASSERT_EQ(RunRegsvr(Quoted(copy.c_str())).status, 0);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Quillmark.TestCounter", &clsid), S_OK);
    std::filesystem::remove(copy);

    // Without the file there is no DllUnregisterServer to call, so the tool has to find the
    // classes by the module path kept in the registry.
    const Outcome unregistered = RunRegsvr("-u " + Quoted(copy.c_str()));
    EXPECT_EQ(unregistered.status, 0) << unregistered.output;
    EXPECT_NE(unregistered.output.find("removed the 1 class registered with it"), std::string::npos)
        << unregistered.output;
    EXPECT_EQ(CLSIDFromProgID(u"Quillmark.TestCounter", &clsid), CO_E_CLASSSTRING);
    EXPECT_FALSE(std::filesystem::exists(prefix.Path() / "registry/clsid/{5A1E0001-1234-4ABC-8D01-020304050607}"));

    // The first run left nothing to remove, and the tool counts that as a failure.
    const Outcome again = RunRegsvr("-u " + Quoted(copy.c_str()));
    EXPECT_EQ(again.status, 1) << again.output;
    EXPECT_NE(again.output.find("no class is registered with it"), std::string::npos) << again.output;
}

TEST(ClassRegistry, UnregisteringAModuleLeavesOtherModulesAndTheirProgIdsAlone)
{
    TemporaryPrefix prefix;
    // Two classes share one module and the third belongs to another. The second has no ProgID, so
    // the removal must also cope with a class that lacks one.
    constexpr CLSID kFirst = {0x5A1E00A1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    constexpr CLSID kSecond = {0x5A1E00A2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    constexpr CLSID kOther = {0x5A1E00A3, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    const std::string gone = (prefix.Path() / "gone.so").string();
    const std::string kept = (prefix.Path() / "kept.so").string();
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(kFirst, "Gone.First", gone.c_str()), S_OK);
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(kSecond, nullptr, gone.c_str()), S_OK);
    ASSERT_EQ(quillmark::ole::RegisterInprocServer(kOther, "Kept.Other", kept.c_str()), S_OK);
    std::size_t removed = 0;
    EXPECT_EQ(quillmark::ole::UnregisterModule(gone, removed), S_OK);
    EXPECT_EQ(removed, 2u);
    EXPECT_FALSE(quillmark::ole::FindInprocServer(kFirst));
    EXPECT_FALSE(quillmark::ole::FindInprocServer(kSecond));
    EXPECT_FALSE(quillmark::ole::FindProgId("Gone.First"));
    EXPECT_EQ(quillmark::ole::FindInprocServer(kOther), std::filesystem::path(kept));
    EXPECT_TRUE(quillmark::ole::FindProgId("Kept.Other"));
    // The count is written anew by each call: 2 the first time, 0 now, together with S_FALSE for
    // nothing found.
    EXPECT_EQ(quillmark::ole::UnregisterModule(gone, removed), S_FALSE);
    EXPECT_EQ(removed, 0u);
}

} // namespace
