#pragma once
// What a test left alive: the objects alive after its TearDown that were not alive before its
// SetUp (told apart by owner and id, so an object released and another made in its place is
// still seen), in groups as the reports show them:
//
//   leaked 2 objects: Range from Cells(1, 1), 1 reference; Workbook from Add, 1 reference

#include <string>
#include <vector>

#include "Platform/TestFramework/LiveObjectProbe.h"

// Objects of one kind, made by one call, each holding as many references; or, with an empty
// Kind, the objects of an owner that cannot list them (counted as one).
struct TLeakedObjects {
    std::string Kind;
    std::string CreatedBy;
    unsigned References = 0;
    int Count = 0;
    std::string Owner;
};

struct TTestLeaks {
    int ObjectCount = 0;
    std::vector<TLeakedObjects> Groups; // in the order the objects were made

    bool Any() const noexcept { return ObjectCount > 0; }
};

TTestLeaks FindLeaks(const TLiveObjectCensus& aBefore, const TLiveObjectCensus& anAfter);

// "leaked 1 object", "leaked 3 objects".
std::string LeakSummary(const TTestLeaks& aLeaks);
// "Range from Cells(1, 1), 1 reference", "2 Range from Cells(1, 1), 1 reference each",
// "Workbook, 2 references" (no call recorded), "objects of /path/libServer.so, not listed".
std::string LeakGroupText(const TLeakedObjects& aGroup);
// The summary and every group: "leaked 2 objects: Range from Cells(1, 1), 1 reference; ...".
std::string LeakText(const TTestLeaks& aLeaks);
