#pragma once

// C++ keeps no run-time list of a class's properties, so each class with published members
// carries a static table of them, in declared order, for tools and tests to enumerate.

#include <string_view>

struct TPublishedProperty {
    std::string_view Name;
    std::string_view TypeName; // the C++ type of the getter's result
    bool Writable;             // false: read-only (no setter is published)
};

struct TPublishedMethod {
    std::string_view Name;
};
