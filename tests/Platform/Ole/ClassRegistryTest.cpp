/*
 * Exercises the class registry that lives in files below a prefix directory: registering a class,
 * finding it by CLSID or by ProgID, and unregistering it. Tests that register something first
 * create a TemporaryPrefix, so their entries land in a directory of their own. The checks go
 * through the lookup functions or look at the files left in that directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "tests/Platform/Ole/TemporaryPrefix.h"

namespace {

using quillmark::test::TemporaryPrefix;
namespace ole = quillmark::ole;

// The two identifiers differ in their last byte alone, so a lookup that compared less than the
// whole CLSID would confuse them.
constexpr CLSID kFirst = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr CLSID kSecond = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x56}};

TEST(PrefixDirectory, ComesFromTheSettingElseTheHomeFolder)
{
    {
        // The inner block ends the temporary setting before the home folder is checked below.
        TemporaryPrefix prefix;
        EXPECT_EQ(ole::PrefixDirectory(), prefix.Path());
    }
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(ole::PrefixDirectory(), std::filesystem::path(home) / ".quillmark");
}

TEST(ClassRegistry, RecordsTheModuleAsAnAbsolutePath)
{
    TemporaryPrefix prefix;
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(prefix.Path());
    // The relative module path is resolved against the working directory at the time of the call,
    // so the later lookup gives the same file from anywhere.
    const HRESULT registered = ole::RegisterInprocServer(kFirst, "Quillmark.First", "lib/server.so");
    // The directory is put back before the result is asserted, since a failing ASSERT leaves the
    // test at once and later tests would run in the wrong place.
    std::filesystem::current_path(working);
    ASSERT_EQ(registered, S_OK);
    EXPECT_EQ(ole::FindInprocServer(kFirst), prefix.Path() / "lib/server.so");
    EXPECT_EQ(ole::FindProgId("Quillmark.First"), std::optional<CLSID>(kFirst));
}

TEST(ClassRegistry, RefusesNamesThatWouldLeaveTheRegistry)
{
    TemporaryPrefix prefix;
    // These cover an empty name, the two dot names, both kinds of path separator and a control
    // character.
    for (const char* progId : {"", ".", "..", "../Outside", "a/b", "a\\b", "tab\there"}) {
        EXPECT_EQ(ole::RegisterInprocServer(kFirst, progId, "/lib/server.so"), E_INVALIDARG) << progId;
    }
    EXPECT_EQ(ole::RegisterInprocServer(kFirst, "Quillmark.First", nullptr), E_INVALIDARG);
    EXPECT_EQ(ole::RegisterInprocServer(kFirst, "Quillmark.First", ""), E_INVALIDARG);
    // Refused arguments must be caught before anything is written, so not even the folder appears.
    EXPECT_FALSE(std::filesystem::exists(prefix.Path() / "registry"));
}

TEST(ClassRegistry, UnregisteringKeepsAProgIdAnotherClassHasTaken)
{
    TemporaryPrefix prefix;
    ASSERT_EQ(ole::RegisterInprocServer(kFirst, "Quillmark.Shared", "/lib/first.so"), S_OK);
    ASSERT_EQ(ole::RegisterInprocServer(kSecond, "Quillmark.Shared", "/lib/second.so"), S_OK);
    // The second registration took the shared ProgID over. Removing the first class therefore
    // drops its own CLSID entry but must leave the ProgID, which now names the second.
    EXPECT_EQ(ole::UnregisterInprocServer(kFirst, "Quillmark.Shared"), S_OK);
    EXPECT_FALSE(ole::FindInprocServer(kFirst).has_value());
    EXPECT_EQ(ole::FindProgId("Quillmark.Shared"), std::optional<CLSID>(kSecond));
    EXPECT_EQ(ole::UnregisterInprocServer(kFirst, "Quillmark.Shared"), S_OK); // again: nothing to do
    EXPECT_EQ(ole::UnregisterInprocServer(kSecond, "Quillmark.Shared"), S_OK);
    EXPECT_FALSE(ole::FindProgId("Quillmark.Shared").has_value());
}

TEST(ClassRegistry, ReportsAFailedWriteAndLeavesNoTemporaryFile)
{
    TemporaryPrefix prefix;
    // An ordinary file occupies the name of a folder that registration needs, which makes the
    // write fail.
    prefix.Write("registry/progid", "a file where the folder should be");
    EXPECT_EQ(ole::RegisterInprocServer(kFirst, "Quillmark.First", "/lib/server.so"), SELFREG_E_CLASS);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

} // namespace
