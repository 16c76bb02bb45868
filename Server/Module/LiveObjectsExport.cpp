// WorkbookServerLiveObjects: the module's live objects by kind, with their reference counts and,
// while recording is on, the calls that created them (see Platform/Ole/LiveObjectsExport.h).

#include "Platform/Ole/LiveObjectsExport.h"
#include "Server/Com/CreatingCall.h"
#include "Server/Com/LiveObject.h"

#include <new>

extern "C" HRESULT STDAPICALLTYPE WorkbookServerLiveObjects(DWORD aFlags, WorkbookServerLiveObjectVisitor aVisitor,
                                                            void* aContext)
{
    constexpr DWORD known = WBS_LIVE_OBJECTS_START_RECORDING | WBS_LIVE_OBJECTS_STOP_RECORDING;
    if ((aFlags & ~known) != 0 || aFlags == known)
        return E_INVALIDARG;
    if ((aFlags & WBS_LIVE_OBJECTS_START_RECORDING) != 0)
        wbs::com::SetCreatingCallsRecorded(true);
    if ((aFlags & WBS_LIVE_OBJECTS_STOP_RECORDING) != 0)
        wbs::com::SetCreatingCallsRecorded(false);
    if (aVisitor == nullptr)
        return S_OK;
    try {
        // Copied first: the visitor runs without the list's lock, so objects live and die meanwhile.
        for (const wbs::com::LiveObjectCopy& object : wbs::com::CopyLiveObjects()) {
            const WorkbookServerLiveObject visited{sizeof(WorkbookServerLiveObject), object.references, object.serial,
                                                   object.kind.c_str(), object.createdBy.c_str()};
            aVisitor(aContext, &visited);
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
