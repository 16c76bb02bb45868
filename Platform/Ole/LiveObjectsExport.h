/* The optional export through which an in-process server module lists its live COM objects,
 * beside DllCanUnloadNow, so that a test runner can say which objects a test left alive.
 * Plain C, the same declaration for the shared object here and for a DLL on Windows (where
 * the module's .def file exports the name undecorated).
 *
 *   HRESULT WorkbookServerLiveObjects(DWORD aFlags, WorkbookServerLiveObjectVisitor aVisitor,
 *                                     void* aContext);
 *
 * Calls aVisitor once per live object, in the order the objects were created, then answers
 * S_OK. aVisitor may be null (only the flags then act). The object's texts belong to the module
 * and stay valid only during that visit; the module's own objects may be in use on other
 * threads meanwhile, but the visitor must not call into the module.
 *
 * aFlags:
 *   WBS_LIVE_OBJECTS_START_RECORDING  from now on, each new object also records the member call
 *                                     that created it (a cost on every creation, so it is off
 *                                     until someone asks)
 *   WBS_LIVE_OBJECTS_STOP_RECORDING   no more recording; objects keep what they recorded
 * Both at once, or any other bit, answer E_INVALIDARG and change nothing. E_OUTOFMEMORY when
 * the listing cannot be made; nothing is visited then.
 */
#pragma once

#include <stdint.h>

#include "Platform/Ole/ComBase.h"

#define WBS_LIVE_OBJECTS_START_RECORDING 0x1u
#define WBS_LIVE_OBJECTS_STOP_RECORDING 0x2u

/* One live object as a visit sees it. Later versions may add fields at the end: Size tells how
 * many bytes the module filled in. */
typedef struct WorkbookServerLiveObject {
    uint32_t Size;         /* sizeof(WorkbookServerLiveObject) of the module */
    uint32_t References;   /* its reference count at the time of the listing */
    uint64_t Serial;       /* unique among the objects of one load of the module, never reused */
    const char* Kind;      /* its class, in UTF-8: "Application", "Range", "ClassFactory" ... */
    const char* CreatedBy; /* the call that created it, in UTF-8: "Cells(1, 1)", "Add",
                              "CreateInstance"; "" when it was not recorded */
} WorkbookServerLiveObject;

typedef void(STDAPICALLTYPE* WorkbookServerLiveObjectVisitor)(void* aContext, const WorkbookServerLiveObject* anObject);

typedef HRESULT(STDAPICALLTYPE* LPFNWORKBOOKSERVERLIVEOBJECTS)(DWORD aFlags, WorkbookServerLiveObjectVisitor aVisitor,
                                                               void* aContext);

/* The name to look the export up by (GetProcAddress, dlsym). */
#define WBS_LIVE_OBJECTS_EXPORT_NAME "WorkbookServerLiveObjects"
