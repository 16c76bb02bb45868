#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "tests/Platform/Ole/TemporaryPrefix.h"

namespace {

using quillmark::testing::TemporaryPrefix;

struct Outcome {
  int status;
  std::string output;  // standard output and standard error together
};

Outcome RunRegsvr(const std::string& anArguments) {
  const std::string command = std::string("'") + QUILLMARK_REGSVR + "' " + anArguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return {-1, "popen failed"};
  }
  std::string output;
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
    output += buffer.data();
  }
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string Quoted(const char* aPath) { return std::string("'") + aPath + "'"; }

TEST(Regsvr, RegistersAndUnregistersAModuleThroughItsOwnEntryPoints) {
  TemporaryPrefix prefix;
  const Outcome registered = RunRegsvr(Quoted(TEST_COUNTER_SERVER));
  EXPECT_EQ(registered.status, 0) << registered.output;
  EXPECT_NE(registered.output.find("DllRegisterServer"), std::string::npos) << registered.output;
  EXPECT_EQ(TemporaryPrefix::Read(prefix.Path() / "registry/progid/Quillmark.TestCounter"),
            "{5A1E0001-1234-4ABC-8D01-020304050607}\n");
  EXPECT_EQ(TemporaryPrefix::Read(prefix.Path() /
                                  "registry/clsid/{5A1E0001-1234-4ABC-8D01-020304050607}/InprocServer32"),
            std::string(TEST_COUNTER_SERVER) + "\n");
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"Quillmark.TestCounter", &clsid), S_OK);

  const Outcome unregistered = RunRegsvr("-u " + Quoted(TEST_COUNTER_SERVER));
  EXPECT_EQ(unregistered.status, 0) << unregistered.output;
  EXPECT_EQ(CLSIDFromProgID(u"Quillmark.TestCounter", &clsid), CO_E_CLASSSTRING);
  EXPECT_FALSE(std::filesystem::exists(prefix.Path() / "registry/clsid/{5A1E0001-1234-4ABC-8D01-020304050607}"));
}

TEST(Regsvr, ReportsFailuresAndUsageErrorsWithTheirOwnStatus) {
  TemporaryPrefix prefix;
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
    EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1) << outcome.output;
  }
}

TEST(Regsvr, FailingRegistrationGivesStatusOneAndTheCode) {
  TemporaryPrefix prefix;
  // A file where the registry folder should be: nothing can be written below it.
  prefix.Write("registry", "in the way");
  const Outcome outcome = RunRegsvr(Quoted(TEST_COUNTER_SERVER));
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  const std::string expected = std::string("DllRegisterServer in ") + TEST_COUNTER_SERVER + " failed with 0x80040201";
  EXPECT_NE(outcome.output.find(expected), std::string::npos) << outcome.output;
}

}  // namespace
