/*
 * Converts the fault plan between its key=value text and a FaultPlan, and locates its file in the
 * wrapper's class entry. ParseFaultPlan applies the lines in turn to one plan, which is how a
 * later line wins over an earlier one. A single bad line rejects the whole text, so a partly
 * understood plan is not used.
 */
#include "tests/Faults/Module/FaultPlan.h"

#include "Platform/Ole/ClassRegistry.h"
#include "tests/Faults/Module/WrapperClsid.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace quillmark::faults {
namespace {

std::string_view Trim(std::string_view aText)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const auto first = aText.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = aText.find_last_not_of(kBlanks);
    // Both positions are inclusive, hence the + 1: for " a b\r" first is 1 and last is 3, giving
    // the three characters "a b".
    return aText.substr(first, last - first + 1);
}

bool ApplyLine(std::string_view aKey, std::string_view aValue, FaultPlan& aPlan)
{
    if (aKey == "module") {
        aPlan.InnerModule = std::filesystem::path(std::string(aValue));
        return !aPlan.InnerModule.empty();
    }
    if (aKey == "clsid") {
        const auto clsid = ole::GuidFromString(aValue);
        // A value that does not parse resets the field, but the false returned next makes the
        // parser drop the plan anyway.
        aPlan.InnerClsid = clsid.value_or(GUID_NULL);
        return clsid.has_value();
    }
    if (aKey == "kind") {
        const auto kind = ParseFaultKind(aValue);
        aPlan.Kind = kind.value_or(FaultKind::None);
        return kind.has_value();
    }
    if (aKey == "call") {
        // The number must fill the whole value: "17" gives 17, "17x" stops before the x and is
        // refused, and an empty, negative or too large value sets an error.
        const auto [end, error] = std::from_chars(aValue.data(), aValue.data() + aValue.size(), aPlan.Call);
        return error == std::errc() && end == aValue.data() + aValue.size();
    }
    return false;
}

} // namespace

std::optional<FaultPlan> ParseFaultPlan(std::string_view aText)
{
    FaultPlan plan;
    while (!aText.empty()) {
        const auto end = aText.find('\n');
        const std::string_view line = Trim(aText.substr(0, end));
        // Without a final newline, end is npos: the line above took all the rest, and the empty
        // view set here ends the loop.
        aText = end == std::string_view::npos ? std::string_view() : aText.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // Only the first equals sign splits the line, so a module path may contain more of them.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos ||
            !ApplyLine(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), plan)) {
            return std::nullopt;
        }
    }
    // GUID_NULL is also the default, so a plan that names it explicitly counts as having no clsid.
    if (plan.InnerModule.empty() || plan.InnerClsid == GUID_NULL) {
        return std::nullopt;
    }
    return plan;
}

std::string FormatFaultPlan(const FaultPlan& aPlan)
{
    std::ostringstream text;
    text << "module=" << aPlan.InnerModule.string() << '\n'
         << "clsid=" << ole::GuidToString(aPlan.InnerClsid) << '\n'
         << "kind=" << FaultKindName(aPlan.Kind) << '\n'
         << "call=" << aPlan.Call << '\n';
    return text.str();
}

std::filesystem::path WrapperEntryDirectory()
{
    return ole::PrefixDirectory() / "registry" / "clsid" / ole::GuidToString(CLSID_FaultInjectingServer);
}

std::filesystem::path FaultPlanPath() { return WrapperEntryDirectory() / "FaultPlan"; }

std::filesystem::path FaultReportPath() { return WrapperEntryDirectory() / "FaultReport"; }

std::optional<FaultPlan> ReadFaultPlan()
{
    // An absent file and a malformed one both come back as nullopt; callers cannot tell them
    // apart.
    std::ifstream file(FaultPlanPath(), std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseFaultPlan(text.str());
}

} // namespace quillmark::faults
