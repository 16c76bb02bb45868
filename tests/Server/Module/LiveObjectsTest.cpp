// The module's listing of its live objects (WorkbookServerLiveObjects): every object by kind with
// its references, and the call that created it while recording is on; DllCanUnloadNow reading
// the same list.

#include "Platform/Ole/LiveObjectsExport.h"
#include "tests/Server/ServerFixture.h"
#include "tests/Support/LoadedModule.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace wbs::test {
namespace {

// A copy of one listed entry, with its texts in strings of its own, so that a list can still be
// compared after the objects in it have been released.
struct Listed {
    std::uint64_t serial;
    std::uint32_t references;
    std::string kind;
    std::string createdBy;
};

// Called by the module for each listed object; aContext is the vector that List passes in. The
// size may exceed the structure known here, which lets the module append fields, but a smaller one
// would mean that the fields read below are not all there.
void STDAPICALLTYPE Collect(void* aContext, const WorkbookServerLiveObject* anObject)
{
    EXPECT_GE(anObject->Size, sizeof(WorkbookServerLiveObject));
    static_cast<std::vector<Listed>*>(aContext)->push_back(
        {anObject->Serial, anObject->References, anObject->Kind, anObject->CreatedBy});
}

// The export of the module the fixture's application came from (already loaded).
LPFNWORKBOOKSERVERLIVEOBJECTS Export()
{
    return quillmark::test::LoadedModuleEntry<LPFNWORKBOOKSERVERLIVEOBJECTS>(
        quillmark::test::ServerPrefix::ModulePath(), WBS_LIVE_OBJECTS_EXPORT_NAME);
}

// Switches recording off before and after each test. The switch is set through the module's export
// and not through an application, so a test that left it on could change what later tests see.
class LiveObjectsTest : public ServerTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because it creates the application, and the export is looked
        // up in the module that this loads.
        ServerTest::SetUp();
        listObjects = Export();
        ASSERT_NE(listObjects, nullptr);
        ASSERT_EQ(listObjects(WBS_LIVE_OBJECTS_STOP_RECORDING, nullptr, nullptr), S_OK);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp failed on an ASSERT, so the pointer may still
        // be null here.
        if (listObjects != nullptr)
            listObjects(WBS_LIVE_OBJECTS_STOP_RECORDING, nullptr, nullptr);
        ServerTest::TearDown();
    }

    std::vector<Listed> List() const
    {
        std::vector<Listed> listed;
        // Flags of 0 ask for the listing alone and leave recording as it is.
        EXPECT_EQ(listObjects(0, &Collect, &listed), S_OK);
        return listed;
    }

    // The objects listed now that were not listed in anEarlier.
    std::vector<Listed> NewSince(const std::vector<Listed>& anEarlier) const
    {
        // Objects are told apart by serial, because an address can be used again after a release
        // and many objects share a kind. With an empty anEarlier the whole current list is
        // returned.
        std::set<std::uint64_t> seen;
        for (const Listed& object : anEarlier)
            seen.insert(object.serial);
        std::vector<Listed> added;
        for (const Listed& object : List())
            if (seen.count(object.serial) == 0)
                added.push_back(object);
        return added;
    }

    LPFNWORKBOOKSERVERLIVEOBJECTS listObjects = nullptr;
};

TEST_F(LiveObjectsTest, ListsEveryObjectTheClientHoldsByKindWithItsReferences)
{
    // The kinds are compared as a vector, so their order counts too: the listing runs from the
    // oldest object to the newest.
    std::vector<std::string> kinds;
    for (const Listed& object : List()) {
        kinds.push_back(object.kind);
        EXPECT_EQ(object.createdBy, "") << object.kind << ": nothing was recorded";
    }
    // The fixture holds the application, its workbooks, a workbook and its sheet; the Sheets
    // object it went through is gone.
    EXPECT_EQ(kinds, (std::vector<std::string>{"Application", "Workbooks", "Workbook", "Worksheet"}));

    const ComPtr<IDispatch> cell = Cell(1, 1);
    // The newest object comes last, so back() is the Range just made for the cell.
    std::vector<Listed> added = NewSince({});
    ASSERT_EQ(added.back().kind, "Range");
    EXPECT_EQ(added.back().references, 1U);
    // The ComPtr holds the first reference and this call adds a second. Going from 1 to 2 and back
    // to 1 also shows that taking the listing leaves no reference behind.
    cell->AddRef();
    EXPECT_EQ(List().back().references, 2U);
    cell->Release();
    EXPECT_EQ(List().back().references, 1U);
}

TEST_F(LiveObjectsTest, RecordsTheCallThatCreatedEachObjectOnlyWhileAsked)
{
    ASSERT_EQ(listObjects(WBS_LIVE_OBJECTS_START_RECORDING, nullptr, nullptr), S_OK);
    // Taken after recording starts, so the fixture's objects, which have no recorded call, are
    // left out of the comparison.
    const std::vector<Listed> before = List();
    const ComPtr<IDispatch> cell = Cell(1, 1);
    const ComPtr<IDispatch> font = GetObject(cell.Get(), id::Font);
    const ComPtr<IDispatch> named = GetObject(sheet.Get(), id::Range, {Arg::Str("B2:C3")});
    // A read with arguments to spare: the Worksheet is made by the default member of the
    // Sheets object, and both take the call the client made.
    const ComPtr<IDispatch> first = GetObject(workbook.Get(), id::Sheets, {Arg::I4(1)});
    const ComPtr<IDispatch> second = CallObject(workbooks.Get(), id::Add);
    std::vector<std::pair<std::string, std::string>> made;
    // The results are still held in their ComPtrs, which keeps them in the list. The Sheets object
    // that Sheets(1) passed through has been released, so it has no entry. Arguments appear as the
    // client gave them, texts in quotes, and a call without arguments is just its name.
    for (const Listed& object : NewSince(before))
        made.emplace_back(object.kind, object.createdBy);
    EXPECT_EQ(made, (std::vector<std::pair<std::string, std::string>>{{"Range", "Cells(1, 1)"},
                                                                      {"Font", "Font"},
                                                                      {"Range", "Range(\"B2:C3\")"},
                                                                      {"Worksheet", "Sheets(1)"},
                                                                      {"Workbook", "Add"}}));

    ASSERT_EQ(listObjects(WBS_LIVE_OBJECTS_STOP_RECORDING, nullptr, nullptr), S_OK);
    // Listed after recording stops, so it serves two checks: the next cell must come without a
    // call, and the earlier one must still have Cells(1, 1).
    const std::vector<Listed> recorded = List();
    const ComPtr<IDispatch> unrecorded = Cell(2, 2);
    const std::vector<Listed> after = NewSince(recorded);
    ASSERT_EQ(after.size(), 1U);
    EXPECT_EQ(after[0].kind, "Range");
    EXPECT_EQ(after[0].createdBy, "");
    EXPECT_EQ(std::count_if(recorded.begin(), recorded.end(),
                            [](const Listed& anObject) { return anObject.createdBy == "Cells(1, 1)"; }),
              1)
        << "an object keeps the call it recorded";
}

TEST_F(LiveObjectsTest, NamesTheActivationAndTheWalkOverACollection)
{
    ASSERT_EQ(listObjects(WBS_LIVE_OBJECTS_START_RECORDING, nullptr, nullptr), S_OK);
    const std::vector<Listed> before = List();
    const ComPtr<IDispatch> second = CreateApplication();
    CLSID classId{};
    ASSERT_EQ(CLSIDFromProgID(OLESTR("Excel.Application"), &classId), S_OK);
    // The factory is kept until the listing is taken; one released sooner would not appear.
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(classId, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.ReleaseAndGetVoidAddressOf()),
              S_OK);
    Answer enumerator = Get(workbooks.Get(), DISPID_NEWENUM);
    ASSERT_EQ(enumerator.hr, S_OK);
    ASSERT_EQ(enumerator.value->vt, VT_UNKNOWN);
    // The variant in the answer and this pointer refer to the same enumerator, which is therefore
    // listed once.
    ComPtr<IEnumVARIANT> items;
    ASSERT_EQ(enumerator.value->punkVal->QueryInterface(IID_IEnumVARIANT, items.ReleaseAndGetVoidAddressOf()), S_OK);
    UniqueVariant item;
    // COM allows a null count pointer when a single item is asked for. The variant keeps that item
    // alive for the listing. Its Workbook counts as new although the fixture already holds one, so
    // the walk hands out an object of its own.
    ASSERT_EQ(items->Next(1, item.Get(), nullptr), S_OK);

    std::vector<std::pair<std::string, std::string>> made;
    for (const Listed& object : NewSince(before))
        made.emplace_back(object.kind, object.createdBy);
    EXPECT_EQ(made, (std::vector<std::pair<std::string, std::string>>{{"Application", "CreateInstance"},
                                                                      {"ClassFactory", "DllGetClassObject"},
                                                                      {"Enumerator", "_NewEnum"},
                                                                      {"Workbook", "For Each"}}));
}

TEST_F(LiveObjectsTest, SerialsAreNeverReusedAndReleasedObjectsLeaveTheList)
{
    const std::vector<Listed> before = List();
    std::uint64_t firstSerial = 0;
    {
        // The inner block releases the cell at its end, so the list taken after it must hold
        // nothing new.
        const ComPtr<IDispatch> cell = Cell(3, 3);
        const std::vector<Listed> added = NewSince(before);
        ASSERT_EQ(added.size(), 1U);
        firstSerial = added[0].serial;
    }
    EXPECT_TRUE(NewSince(before).empty());
    const ComPtr<IDispatch> again = Cell(3, 3);
    const std::vector<Listed> added = NewSince(before);
    ASSERT_EQ(added.size(), 1U);
    // Asking for the same cell again makes a new object, which must get a higher serial even if it
    // lands at the same address.
    EXPECT_GT(added[0].serial, firstSerial);
}

TEST_F(LiveObjectsTest, RefusesUnknownOrContradictoryFlagsAndChangesNothing)
{
    std::vector<Listed> listed;
    // The callback and the context are valid, so the flags alone cause the refusal, and listed
    // staying empty shows that the callback was not run.
    EXPECT_EQ(listObjects(WBS_LIVE_OBJECTS_START_RECORDING | WBS_LIVE_OBJECTS_STOP_RECORDING, &Collect, &listed),
              E_INVALIDARG);
    EXPECT_EQ(listObjects(0x4, &Collect, &listed), E_INVALIDARG);
    EXPECT_TRUE(listed.empty());
    // Had a refused call switched recording on, this cell would carry the text Cells(1, 1).
    const ComPtr<IDispatch> cell = Cell(1, 1);
    EXPECT_EQ(List().back().createdBy, "") << "recording stayed off";
}

// DllCanUnloadNow, the listing and the module's own recognition of the objects a client passes
// back all read one list: after any mix of creations and releases, they tell the same story.
TEST_F(LiveObjectsTest, DllCanUnloadNowAndTheListingAgreeThroughCreationsAndReleases)
{
    const auto canUnloadNow = quillmark::test::LoadedModuleEntry<LPFNCANUNLOADNOW>(
        quillmark::test::ServerPrefix::ModulePath(), "DllCanUnloadNow");
    ASSERT_NE(canUnloadNow, nullptr);

    // The fixture's own objects are counted here, so the loop needs to follow only what it holds
    // itself.
    const std::size_t baseline = List().size();
    std::vector<ComPtr<IDispatch>> held;
    std::mt19937 random(17); // a fixed mix, the same on every run
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Values 0 to 2 create an object and 3 and 4 release one, so creations lead by three to
        // two and the number held tends to grow.
        const unsigned choice = random() % 5;
        // With nothing held a step must create, because the release branch takes a remainder by
        // held.size() and would divide by zero.
        if (choice < 3 || held.empty()) {
            // Each of these makes exactly one object: a Range, or its Font or Interior.
            const ComPtr<IDispatch> cell =
                Cell(static_cast<LONG>(1 + random() % 50), static_cast<LONG>(1 + random() % 20));
            ASSERT_TRUE(cell);
            if (choice == 1 || choice == 2) {
                // The Range is held only by the local cell, so it goes at the end of this block
                // and its Font or Interior remains. Either way the step adds exactly one listed
                // object.
                held.push_back(GetObject(cell.Get(), choice == 1 ? id::Font : id::Interior));
            } else {
                held.push_back(cell);
            }
            ASSERT_TRUE(held.back());
        } else {
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(random() % held.size()));
        }
        const std::vector<Listed> listed = List();
        EXPECT_EQ(listed.size(), baseline + held.size());
        // The fixture's objects are alive throughout the loop, so S_FALSE is expected at each
        // step; S_OK is reached at the end of the test.
        EXPECT_EQ(canUnloadNow(), listed.empty() ? S_OK : S_FALSE);
    }
    // An object the client still holds is recognised as the module's own when passed back:
    // Copy's Destination takes a Range of this module only.
    ComPtr<IDispatch> source = Cell(1, 1);
    ComPtr<IDispatch> destination = Cell(2, 1);
    ASSERT_EQ(Put(source.Get(), id::Value, Arg::I4(5)).hr, S_OK);
    constexpr DISPID kCopy = 551;
    EXPECT_EQ(Call(source.Get(), kCopy, {Arg::Object(destination.Get())}).hr, S_OK);
    const Answer copied = Get(destination.Get(), id::Value);
    // The value was put as an integer and comes back as a double, so the type is asserted before
    // dblVal is read.
    ASSERT_EQ(copied.value->vt, VT_R8);
    EXPECT_EQ(copied.value->dblVal, 5.0);

    held.clear();
    // Only source and destination remain beyond the fixture's objects, hence the 2.
    EXPECT_EQ(List().size(), baseline + 2);
    // Assigning null releases the reference. The fixture's own pointers are cleared as well,
    // because one left over would keep the list from becoming empty.
    for (ComPtr<IDispatch>* object : {&source, &destination, &sheet, &workbook, &workbooks, &app})
        *object = nullptr;
    // The message is evaluated only when the check fails, which is when the list has a first
    // element for front() to name.
    EXPECT_TRUE(List().empty()) << List().front().kind;
    EXPECT_EQ(canUnloadNow(), S_OK) << "nothing listed, nothing alive";
}

} // namespace
} // namespace wbs::test
