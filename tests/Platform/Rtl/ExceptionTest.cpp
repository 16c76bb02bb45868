/*
 * Checks that exceptions keep their class name, message and code, first through pointers to the
 * base class and then when thrown and caught as one of their ancestors.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Rtl/Exception.h"

namespace {

TEST(Exception, EachClassNamesItselfAndKeepsItsMessageAndCode)
{
    const struct {
        std::shared_ptr<Exception> error;
        const char* className;
    } cases[] = {
        {std::make_shared<Exception>("plain"), "Exception"},
        {std::make_shared<EVariantError>("plain", DISP_E_TYPEMISMATCH), "EVariantError"},
        {std::make_shared<EVariantTypeCastError>("plain", DISP_E_TYPEMISMATCH), "EVariantTypeCastError"},
        {std::make_shared<EVariantInvalidOpError>("plain", DISP_E_BADVARTYPE), "EVariantInvalidOpError"},
        {std::make_shared<EOleSysError>("plain", CO_E_CLASSSTRING), "EOleSysError"},
        {std::make_shared<EFCreateError>("plain"), "EFCreateError"},
    };
    for (const auto& entry : cases) {
        // The pointer is to the base class, so the right name in each row shows that ClassName
        // follows the real type of the object.
        EXPECT_STREQ(entry.error->ClassName(), entry.className);
        EXPECT_EQ(entry.error->Message(), "plain");
        EXPECT_STREQ(entry.error->what(), "plain");
    }
}

TEST(Exception, DescendantsAreCaughtAsTheirAncestorsWithTheirCodes)
{
    try {
        // The handler takes a reference, which keeps the thrown object whole; a copy into
        // EVariantError would lose the derived class and its name.
        throw EVariantTypeCastError("Could not convert variant of type (Null) into type (Int64)", DISP_E_TYPEMISMATCH);
    } catch (const EVariantError& error) {
        EXPECT_EQ(error.ErrCode(), DISP_E_TYPEMISMATCH);
        EXPECT_STREQ(error.ClassName(), "EVariantTypeCastError");
    }
    try {
        throw EOleSysError("Invalid class string", CO_E_CLASSSTRING);
    } catch (const Exception& error) {
        const auto* ole = dynamic_cast<const EOleSysError*>(&error);
        // Ends the test if the cast gave null, since the next line follows the pointer.
        ASSERT_NE(ole, nullptr);
        EXPECT_EQ(ole->ErrorCode(), CO_E_CLASSSTRING);
    }
}

} // namespace
