#pragma once
// One failure or error recorded by a run.

#include <string>
#include <vector>

class TTest;

// A fact the exception carried beside its message (Exception::Details): "server" with the
// server's own description of the error, "activation" with where an activation looked.
struct TFailureDetail {
    std::string Label;
    std::string Text;
};

struct TTestFailure {
    TTest* FailedTest = nullptr;                  // the test case that failed or erred
    std::string TestName;                         // its method name
    std::string TestSuiteName;                    // its suite (class) name
    std::string ExceptionClassName;               // "EAssertionFailedError", an Exception's ClassName(), a C++
                                                  // type name such as "std::runtime_error", or "unknown exception"
    std::string ExceptionMessage;                 // the exception's message, with "[SETUP] " or "[TEARDOWN] "
                                                  // in front when raised there
    bool IsFailure = false;                       // true: assertion failure; false: error
    std::vector<TFailureDetail> ExceptionDetails; // in the order the raiser added them
    // Where the exception was raised, when known (assertion failures know it): source file name
    // (the unit), function and line; empty / 0 when unknown.
    std::string SourceUnitName;
    std::string SourceMethodName;
    unsigned LineNumber = 0;
    // The unit's path as the compiler was given it (what an editor opens); empty when unknown.
    std::string SourceFileName;
    // When the test method raised and TearDown raised as well, the method's exception is the
    // record above (the cause) and TearDown's is kept here as "[TEARDOWN] Class: message";
    // empty otherwise.
    std::string TearDownNote;
};
