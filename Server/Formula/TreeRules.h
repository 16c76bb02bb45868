#pragma once
// The rules of a typed formula, for trees that come from elsewhere (a file's tokens): a tree that
// follows them writes a canonical text the parser accepts, so a formula read from a file is one a
// user could have typed, never a text that reads back as something else.

#include "Server/Formula/SyntaxTree.h"

#include <string_view>

namespace wbs::formula {

// Known functions take an allowed number of arguments (at most 255 for any), the reference
// operators join references, missing arguments stand only in calls, names and function names read
// as such, numbers are finite, texts hold at most 255 characters, error values are known ones, and
// calls and parentheses nest at most 64 levels deep.
bool FollowsTypedRules(const SyntaxTree& aTree);

// Whether a text reads as one name ("rate", "IW1"), or as one function's name before "(".
bool IsValidName(std::string_view aName);
bool IsValidFunctionName(std::string_view aName);

} // namespace wbs::formula
