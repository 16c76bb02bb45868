/*
 * Joins the specs of the seven function families into one table, sorted by name when it is first
 * needed and unchanged afterwards. FindFunction turns a name into its index there by binary
 * search, and FunctionAt turns the index back into the spec. Adding a function shifts the indexes
 * of the names that sort after it.
 */
#include "Server/Calc/FunctionLibrary.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace wbs::calc {
namespace {

const std::vector<FunctionSpec>& Table()
{
    static const std::vector<FunctionSpec> table = [] {
        std::vector<FunctionSpec> all;
        for (const auto family : {MathFunctions(), StatisticsFunctions(), LogicFunctions(), InformationFunctions(),
                                  TextFunctions(), LookupFunctions(), DateFunctions()})
            all.insert(all.end(), family.begin(), family.end());
        std::ranges::sort(all, {}, &FunctionSpec::name);
        return all;
    }();
    return table;
}

} // namespace

std::optional<std::uint32_t> FindFunction(std::string_view aName)
{
    const auto& table = Table();
    const auto found = std::ranges::lower_bound(table, aName, {}, &FunctionSpec::name);
    // lower_bound stops at the first name not below aName, which may be another function's, so the
    // name itself is compared too.
    if (found == table.end() || found->name != aName)
        return std::nullopt;
    return static_cast<std::uint32_t>(found - table.begin());
}

const FunctionSpec& FunctionAt(std::uint32_t anIndex) { return Table().at(anIndex); }

std::span<const FunctionSpec> ComputedFunctions() { return Table(); }

} // namespace wbs::calc
