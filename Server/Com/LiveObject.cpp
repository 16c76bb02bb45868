#include "Server/Com/LiveObject.h"

#include "Server/Com/CreatingCall.h"

#include <thread>

namespace wbs::com {

// The module's live objects, oldest first. A spin lock rather than a mutex: it is held for a
// few pointer writes on every creation and destruction, and only a listing holds it longer.
class LiveObjectList {
public:
    void Link(LiveObject& anObject) noexcept
    {
        const Guard guard(mLock);
        anObject.mSerial = ++mLastSerial;
        anObject.mPrevious = mNewest;
        if (mNewest != nullptr)
            mNewest->mNext = &anObject;
        else
            mOldest = &anObject;
        mNewest = &anObject;
    }

    void Unlink(LiveObject& anObject) noexcept
    {
        const Guard guard(mLock);
        (anObject.mPrevious != nullptr ? anObject.mPrevious->mNext : mOldest) = anObject.mNext;
        (anObject.mNext != nullptr ? anObject.mNext->mPrevious : mNewest) = anObject.mPrevious;
    }

    bool Empty() noexcept
    {
        const Guard guard(mLock);
        return mOldest == nullptr;
    }

    bool HoldsDispatch(const IDispatch* anObject) noexcept
    {
        const Guard guard(mLock);
        for (const LiveObject* object = mNewest; object != nullptr; object = object->mPrevious)
            if (object->mDispatch == anObject)
                return object->mReferences.load(std::memory_order_acquire) != 0;
        return false;
    }

    std::vector<LiveObjectCopy> Copy()
    {
        std::vector<LiveObjectCopy> copies;
        const Guard guard(mLock);
        for (const LiveObject* object = mOldest; object != nullptr; object = object->mNext) {
            const ULONG references = object->mReferences.load(std::memory_order_acquire);
            if (references == 0)
                continue; // on its way out: its destructor waits for the lock to unlink it
            copies.push_back({object->mSerial, references, std::string(object->mKind),
                              object->mCreatedBy ? *object->mCreatedBy : std::string()});
        }
        return copies;
    }

private:
    class Guard {
    public:
        explicit Guard(std::atomic_flag& aLock) noexcept : mLock(aLock)
        {
            while (mLock.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~Guard() { mLock.clear(std::memory_order_release); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        std::atomic_flag& mLock;
    };

    std::atomic_flag mLock; // clear
    LiveObject* mOldest = nullptr;
    LiveObject* mNewest = nullptr;
    std::uint64_t mLastSerial = 0;
};

namespace {

// Constant-initialised, so no creation waits for it and it outlives every object.
constinit LiveObjectList gLiveObjects;

} // namespace

LiveObject::LiveObject(std::string_view aKind, const IDispatch* aDispatch) noexcept
    : mKind(aKind), mDispatch(aDispatch), mCreatedBy(CreatingCallsRecorded() ? CurrentCreatingCall() : nullptr)
{
    gLiveObjects.Link(*this);
}

LiveObject::~LiveObject() { gLiveObjects.Unlink(*this); }

bool NoObjectAlive() noexcept { return gLiveObjects.Empty(); }

bool IsLiveDispatch(const IDispatch* anObject) noexcept
{
    return anObject != nullptr && gLiveObjects.HoldsDispatch(anObject);
}

std::vector<LiveObjectCopy> CopyLiveObjects() { return gLiveObjects.Copy(); }

} // namespace wbs::com
