#pragma once
// The relationship parts of a package with absolute targets ("/xl/worksheets/sheet1.xml") made
// relative to their part ("worksheets/sheet1.xml"), which is all liborcus 0.17 follows.

#include "Server/Xlsx/PackageEntries.h"

#include <map>
#include <string>

namespace wbs::xlsx {

// The .rels entries that change, by name, with their new content; empty when none does.
// Raises PackageError for a damaged .rels entry.
std::map<std::string, std::string> RelativeTargets(PackageEntries& aPackage);

} // namespace wbs::xlsx
