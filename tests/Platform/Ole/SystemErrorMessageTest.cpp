/*
 * Checks SystemErrorMessage, which turns an HRESULT into a text, and the macros that build such
 * codes and take them apart. A code the system has no text for is named by its number in hex.
 */
#include <gtest/gtest.h>

#include "Platform/Ole/Ole.h"
#include "tests/Support/RunningUnderWine.h"

namespace {

using quillmark::ole::SystemErrorMessage;

TEST(SystemErrorMessage, GivesTheSystemsTextsWithoutALineBreak)
{
    if (quillmark::test::RunningUnderWine()) {
        GTEST_SKIP() << "Wine 8 has no texts for COM's codes and words the file error differently";
    }
    EXPECT_EQ(SystemErrorMessage(CO_E_CLASSSTRING), "Invalid class string");
    EXPECT_EQ(SystemErrorMessage(REGDB_E_CLASSNOTREG), "Class not registered");
    EXPECT_EQ(SystemErrorMessage(E_NOINTERFACE), "No such interface supported");
    EXPECT_EQ(SystemErrorMessage(DISP_E_MEMBERNOTFOUND), "Member not found.");
    EXPECT_EQ(SystemErrorMessage(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)),
              "The system cannot find the file specified.");
}

TEST(SystemErrorMessage, NamesACodeWithoutText)
{
    EXPECT_EQ(SystemErrorMessage(static_cast<HRESULT>(0x80041234)), "Unknown error 0x80041234");
}

TEST(ErrorCodes, BuildWin32CodesAsWindowsDoes)
{
    // ERROR_INSUFFICIENT_BUFFER is 122, or 0x7A, and goes into the low word below the failure bit
    // and facility 7.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), static_cast<HRESULT>(0x8007007A));
    // Zero must pass through unchanged; with the bits added it would become 0x80070000, a failure.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SUCCESS), S_OK);
    // Facility 10 is 0x0A and 1004 is 0x3EC.
    EXPECT_EQ(MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 1004), static_cast<HRESULT>(0x800A03EC));
    EXPECT_TRUE(FAILED(DISP_E_EXCEPTION));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_EQ(HRESULT_CODE(DISP_E_TYPEMISMATCH), 5);
}

} // namespace
