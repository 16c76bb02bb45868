#pragma once
// What every COM object of the module is for as long as it exists: linked into the module's one
// list of live objects with its kind, a serial and, while someone asks for it, the member call
// that created it. The list is the only record of what is alive: DllCanUnloadNow asks whether it
// is empty, the WorkbookServerLiveObjects export lists it, and an IDispatch a client passes in is
// taken for one of the module's objects only when the list holds it, so none of them can
// disagree with another.
// The list is kept under a short spin lock: creating and destroying an object link and unlink
// it (one locked instruction each, as a bare count would take, and no allocation), and only a
// listing, DllCanUnloadNow or the search for an IDispatch walks it.

#include "Platform/Ole/Ole.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wbs::com {

class LiveObject {
public:
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;

protected:
    // aKind names the object's class and must outlive it (a literal, or a member table's name).
    // aDispatch is the IDispatch the object hands out, null for an object of another interface.
    LiveObject(std::string_view aKind, const IDispatch* aDispatch) noexcept;
    ~LiveObject();

    // The reference count, one at creation (the creator's); read by a listing.
    std::atomic<ULONG> mReferences{1};

private:
    friend class LiveObjectList;

    LiveObject* mPrevious = nullptr;
    LiveObject* mNext = nullptr;
    std::uint64_t mSerial = 0;
    std::string_view mKind;
    const IDispatch* mDispatch;
    std::shared_ptr<const std::string> mCreatedBy; // null when it was not recorded
};

// One live object, copied out of the list.
struct LiveObjectCopy {
    std::uint64_t serial = 0;
    ULONG references = 0;
    std::string kind;
    std::string createdBy; // empty when it was not recorded
};

// True when no object is alive, not even one being destroyed.
bool NoObjectAlive() noexcept;

// True when anObject is the IDispatch of a live object of this module that still has a
// reference. Searched from the newest object: the object asked about is most often the one the
// call under way has just made.
bool IsLiveDispatch(const IDispatch* anObject) noexcept;

// Every live object, in creation order. Objects already being destroyed (no reference left)
// are left out.
std::vector<LiveObjectCopy> CopyLiveObjects();

} // namespace wbs::com
