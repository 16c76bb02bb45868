#pragma once
// The relationship parts of a package with absolute targets ("/xl/worksheets/sheet1.xml") made
// relative to their part ("worksheets/sheet1.xml"), which is all liborcus 0.17 follows.

#include <orcus/zip_archive.hpp>

#include <map>
#include <string>

namespace wbs::xlsx {

// The .rels entries that change, by name, with their new content; empty when none does.
std::map<std::string, std::string> RelativeTargets(const orcus::zip_archive& anArchive);

} // namespace wbs::xlsx
