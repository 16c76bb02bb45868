// A server module that lists its live objects (WorkbookServerLiveObjects) for the census tests:
// one class whose objects are listed as "Counter", each with "CreateInstance" as its creating
// call when recording was on as it was made. Everything runs on the test's one thread.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Platform/Ole/LiveObjectsExport.h"
#include "Platform/Ole/Ole.h"
#include "tests/Support/TestComObject.h"

namespace {

// {5A1E0003-1234-4ABC-8D01-020304050607}
constexpr CLSID kListedClass = {0x5A1E0003, 0x1234, 0x4ABC, {0x8D, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};

bool gRecording = false;
// Incremented before use, so the first object gets serial 1, and a number is not given out again
// after its object has gone.
std::uint64_t gLastSerial = 0;

class ListedObject;
// The list holds plain pointers and no references, so being listed does not keep an object alive.
std::vector<ListedObject*>& LiveObjects()
{
    static std::vector<ListedObject*> objects;
    return objects;
}

class ListedObject final : public quillmark::test::TestComObject<IUnknown> {
public:
    // The creating call is fixed here: switching recording on later leaves objects that already
    // exist with an empty string.
    ListedObject() : FSerial(++gLastSerial), FCreatedBy(gRecording ? "CreateInstance" : "")
    {
        LiveObjects().push_back(this);
    }
    // The object must leave the list as it dies, or the next census would read freed memory.
    // Erasing keeps the others in order of creation.
    ~ListedObject() override { std::erase(LiveObjects(), this); }

    WorkbookServerLiveObject Listed() const
    {
        // The record starts with its own size. The reference count is the one at the moment of the
        // call, and both strings are literals, so their pointers outlive the object.
        return {sizeof(WorkbookServerLiveObject), RefCount(), FSerial, "Counter", FCreatedBy};
    }

private:
    std::uint64_t FSerial;
    const char* FCreatedBy;
};

class ListedFactory final : public quillmark::test::TestComObject<IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID riid, void** ppvObject) override
    {
        return quillmark::test::HandOutNew<ListedObject>(riid, ppvObject);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

} // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (!(rclsid == kListedClass)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return quillmark::test::HandOutNew<ListedFactory>(riid, ppv);
}

STDAPI DllCanUnloadNow() { return quillmark::test::LiveTestComObjects() == 0 ? S_OK : S_FALSE; }

// Applies the flags first and then reports the live objects. A null visitor makes the call a mere
// switch for recording, and if both flags are given, stop wins because it is handled last.
extern "C" HRESULT STDAPICALLTYPE WorkbookServerLiveObjects(DWORD aFlags, WorkbookServerLiveObjectVisitor aVisitor,
                                                            void* aContext)
{
    if ((aFlags & WBS_LIVE_OBJECTS_START_RECORDING) != 0) {
        gRecording = true;
    }
    if ((aFlags & WBS_LIVE_OBJECTS_STOP_RECORDING) != 0) {
        gRecording = false;
    }
    if (aVisitor != nullptr) {
        // The visitor must not create or finally release a listed object, since that would change
        // the vector while this loop walks it.
        for (const ListedObject* object : LiveObjects()) {
            // The record is a local copy, so the visitor may use the pointer during its call but
            // has to copy whatever it wants to keep.
            const WorkbookServerLiveObject listed = object->Listed();
            aVisitor(aContext, &listed);
        }
    }
    return S_OK;
}
