#pragma once
// The published test methods of a class, listed once beside the class:
//
//   QUILLMARK_PUBLISHED_TESTS(TTestCaseExcel, TestHookUp, TestFirstExcelSimpleTest, ...)
//
// C++ has no published methods, so this macro stands in for them: it defines, in the class's
// namespace, a function found by argument-dependent lookup that gives the class's name, a
// factory, and the methods in the order listed. TestCaseClassOf<T>() returns that table.
// Use the macro at namespace scope after the class definition; the methods must be public.

#include <memory>
#include <string>
#include <vector>

#include "Platform/TestFramework/TestCase.h"

class TTestSuite;

struct TPublishedTestMethod {
    const char* Name;
    TTestMethodInvoker Invoke;
};

// What the registry needs of a test class: its name, how to make an instance, its methods.
class TTestCaseClass {
public:
    using TFactory = std::unique_ptr<TTestCase> (*)();

    TTestCaseClass(std::string aClassName, TFactory aFactory, std::vector<TPublishedTestMethod> aMethods);

    const std::string& ClassName() const noexcept { return FClassName; }
    const std::vector<TPublishedTestMethod>& Methods() const noexcept { return FMethods; }

    // A suite named after the class holding one new instance per method, in the listed order,
    // each with its test name set to the method name and its suite name to the class name.
    std::unique_ptr<TTestSuite> CreateSuite() const;

private:
    std::string FClassName;
    TFactory FFactory;
    std::vector<TPublishedTestMethod> FMethods;
};

template <class T>
const TTestCaseClass& TestCaseClassOf()
{
    return QuillmarkPublishedTestsOf(static_cast<T*>(nullptr));
}

// Preprocessor iteration over the method names; the nested expansions allow 80 of them per
// class (more is a compile error).
#define QUILLMARK_PT_PARENS ()
#define QUILLMARK_PT_EXPAND(...)                                                                                       \
    QUILLMARK_PT_EXPAND3(QUILLMARK_PT_EXPAND3(QUILLMARK_PT_EXPAND3(QUILLMARK_PT_EXPAND3(__VA_ARGS__))))
#define QUILLMARK_PT_EXPAND3(...)                                                                                      \
    QUILLMARK_PT_EXPAND2(QUILLMARK_PT_EXPAND2(QUILLMARK_PT_EXPAND2(QUILLMARK_PT_EXPAND2(__VA_ARGS__))))
#define QUILLMARK_PT_EXPAND2(...)                                                                                      \
    QUILLMARK_PT_EXPAND1(QUILLMARK_PT_EXPAND1(QUILLMARK_PT_EXPAND1(QUILLMARK_PT_EXPAND1(__VA_ARGS__))))
#define QUILLMARK_PT_EXPAND1(...) __VA_ARGS__
#define QUILLMARK_PT_FOR_EACH(aClass, ...)                                                                             \
    __VA_OPT__(QUILLMARK_PT_EXPAND(QUILLMARK_PT_FOR_EACH_STEP(aClass, __VA_ARGS__)))
#define QUILLMARK_PT_FOR_EACH_STEP(aClass, aMethod, ...)                                                               \
    TPublishedTestMethod{#aMethod, [](TTestCase& aTestCase) { static_cast<aClass&>(aTestCase).aMethod(); }},           \
        __VA_OPT__(QUILLMARK_PT_FOR_EACH_AGAIN QUILLMARK_PT_PARENS(aClass, __VA_ARGS__))
#define QUILLMARK_PT_FOR_EACH_AGAIN() QUILLMARK_PT_FOR_EACH_STEP

#define QUILLMARK_PUBLISHED_TESTS(aClass, ...)                                                                         \
    [[maybe_unused]] inline const TTestCaseClass& QuillmarkPublishedTestsOf(aClass*)                                   \
    {                                                                                                                  \
        static const TTestCaseClass theClass{                                                                          \
            #aClass,                                                                                                   \
            []() -> std::unique_ptr<TTestCase> { return std::make_unique<aClass>(); },                                 \
            {QUILLMARK_PT_FOR_EACH(aClass, __VA_ARGS__)}};                                                             \
        return theClass;                                                                                               \
    }
