#pragma once
// Every class of object the server answers with its member table, in the order a script meets
// them: what the README's table of the object model is made from.

#include "Server/Com/Member.h"

#include <span>
#include <string>
#include <string_view>

namespace wbs {

struct ObjectClass {
    std::string_view name;
    com::MemberTable members;
};

std::span<const ObjectClass> ObjectModel();

// The object model as a Markdown table: one row per member with its DISPID, how it is called,
// and its parameters (optional ones in brackets).
std::string ObjectModelTable();

} // namespace wbs
