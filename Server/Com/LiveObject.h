#pragma once
// What every COM object of the module is for as long as it exists: counted for DllCanUnloadNow,
// and linked into the module's list of live objects with its kind, a serial and, while someone
// asks for it, the member call that created it (the module's WorkbookServerLiveObjects export).
// The list is kept under a short spin lock: creating and destroying an object link and unlink
// it (one locked instruction each, as the bare count it replaces took), and only a listing or
// DllCanUnloadNow looks at it.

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
    explicit LiveObject(std::string_view aKind) noexcept;
    ~LiveObject();

    // The reference count, one at creation (the creator's); read by a listing.
    std::atomic<ULONG> mReferences{1};

private:
    friend class LiveObjectList;

    LiveObject* mPrevious = nullptr;
    LiveObject* mNext = nullptr;
    std::uint64_t mSerial = 0;
    std::string_view mKind;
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

// Every live object, in creation order. Objects already being destroyed (no reference left)
// are left out.
std::vector<LiveObjectCopy> CopyLiveObjects();

} // namespace wbs::com
