/*
 * Compares the census taken before a test with the one taken after it and words the difference for
 * reports. FindLeaks picks what is new in the second census, and AddObject folds like objects into
 * groups. LeakText joins LeakSummary and the LeakGroupText of each group.
 */
#include "Platform/TestFramework/TestLeaks.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {
std::string Counted(long aCount, const char* aNoun)
{
    return std::to_string(aCount) + " " + aNoun + (aCount == 1 ? "" : "s");
}

void AddObject(TTestLeaks& aLeaks, const TLiveObject& anObject)
{
    // Owner is not compared, so like objects of two owners share a group, which keeps the owner of
    // the first. An empty Kind never matches.
    const auto same = std::find_if(aLeaks.Groups.begin(), aLeaks.Groups.end(), [&](const TLeakedObjects& aGroup) {
        return !aGroup.Kind.empty() && aGroup.Kind == anObject.Kind && aGroup.CreatedBy == anObject.CreatedBy &&
               aGroup.References == anObject.References;
    });
    if (same != aLeaks.Groups.end()) {
        ++same->Count;
    } else {
        aLeaks.Groups.push_back({anObject.Kind, anObject.CreatedBy, anObject.References, 1, anObject.Owner});
    }
    ++aLeaks.ObjectCount;
}
} // namespace

TTestLeaks FindLeaks(const TLiveObjectCensus& aBefore, const TLiveObjectCensus& anAfter)
{
    std::set<std::pair<std::string, std::uint64_t>> alive;
    for (const TLiveObject& object : aBefore.Objects) {
        alive.emplace(object.Owner, object.Id);
    }
    TTestLeaks leaks;
    for (const TLiveObject& object : anAfter.Objects) {
        if (alive.count({object.Owner, object.Id}) == 0) {
            AddObject(leaks, object);
        }
    }
    for (const std::string& owner : anAfter.UnlistedOwnersInUse) {
        // An owner already in use before the test is passed over, since without a listing nothing
        // tells whether it holds more now.
        if (std::find(aBefore.UnlistedOwnersInUse.begin(), aBefore.UnlistedOwnersInUse.end(), owner) ==
            aBefore.UnlistedOwnersInUse.end()) {
            leaks.Groups.push_back({"", "", 0, 1, owner});
            ++leaks.ObjectCount;
        }
    }
    return leaks;
}

std::string LeakSummary(const TTestLeaks& aLeaks) { return "leaked " + Counted(aLeaks.ObjectCount, "object"); }

std::string LeakGroupText(const TLeakedObjects& aGroup)
{
    if (aGroup.Kind.empty()) {
        return "objects of " + aGroup.Owner + ", not listed";
    }
    std::string text = aGroup.Count > 1 ? std::to_string(aGroup.Count) + " " + aGroup.Kind : aGroup.Kind;
    if (!aGroup.CreatedBy.empty()) {
        text += " from " + aGroup.CreatedBy;
    }
    // Three Range objects from Cells(1, 1) with 2 references apiece give "3 Range from Cells(1,
    // 1), 2 references each".
    return text + ", " + Counted(aGroup.References, "reference") + (aGroup.Count > 1 ? " each" : "");
}

std::string LeakText(const TTestLeaks& aLeaks)
{
    std::string text = LeakSummary(aLeaks);
    for (std::size_t index = 0; index < aLeaks.Groups.size(); ++index) {
        text += (index == 0 ? ": " : "; ") + LeakGroupText(aLeaks.Groups[index]);
    }
    return text;
}
