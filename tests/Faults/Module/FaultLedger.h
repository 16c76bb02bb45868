// What the fault-injecting module keeps for the whole process: the plan in force, the
// Invoke counter, the live objects it handed out, the references a Keep fault holds, and one
// record per call for the report.
// Everything runs on the apartment's one thread, so nothing here locks.
#pragma once

#include "Platform/Ole/Ole.h"
#include "tests/Faults/Module/FaultKind.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace quillmark::faults {

class FaultingDispatch;

// One Invoke as it reached the wrapper, and how it was answered.
struct CallRecord {
    unsigned long Number = 0; // 1-based over the process
    unsigned long Object = 0; // serial of the wrapper called
    DISPID DispId = 0;
    WORD Flags = 0;
    UINT Args = 0;
    UINT NamedArgs = 0;
    bool WantsResult = false; // a result variant was passed
    bool PassesExceptInfo = false;
    bool InnerCalled = false;
    VARTYPE InnerResultVt = VT_EMPTY; // what the inner object answered, before any fault
    unsigned long NewObject = 0;      // serial of the wrapper made for an object result
    HRESULT Answer = S_OK;            // what the caller received
    bool Faulted = false;             // the chosen call, or any call after a disconnection
    bool Delivered = false;           // the fault changed what the caller saw
};

class FaultLedger {
public:
    static FaultLedger& Instance();

    void Arm(FaultKind aKind, unsigned long aCall);
    FaultKind Kind() const noexcept { return FKind; }
    unsigned long ChosenCall() const noexcept { return FChosenCall; }

    // Counts one Invoke and returns its number.
    unsigned long BeginCall() noexcept { return ++FCalls; }
    unsigned long Calls() const noexcept { return FCalls; }
    bool IsChosen(unsigned long aCall) const noexcept;

    bool Disconnected() const noexcept { return FDisconnected; }
    void Disconnect() noexcept { FDisconnected = true; }

    // Returns the serial of the new wrapper.
    unsigned long WrapperCreated(FaultingDispatch& aWrapper);
    void WrapperDestroyed(FaultingDispatch& aWrapper) noexcept;
    // The wrapper whose IDispatch this is, or null for an object of someone else's.
    FaultingDispatch* FindWrapper(const void* anInterface) const noexcept;
    std::size_t LiveWrappers() const noexcept { return FWrappers.size(); }

    void FactoryCreated() noexcept { ++FLiveFactories; }
    void FactoryDestroyed() noexcept { --FLiveFactories; }
    long LiveFactories() const noexcept { return FLiveFactories; }
    void Lock(bool aLock) noexcept { FLocks += aLock ? 1 : -1; }
    long Locks() const noexcept { return FLocks; }

    // A top object (one per CreateInstance) came to life after this many calls.
    void InstanceCreated() { FInstancesAt.push_back(FCalls); }
    const std::vector<unsigned long>& InstancesAt() const noexcept { return FInstancesAt; }

    // One more reference on anObject, given back only by ReleaseKept.
    void Keep(IDispatch& anObject);
    // Gives the kept references back (before the inner module is unloaded).
    void ReleaseKept() noexcept;

    void Record(const CallRecord& aRecord) { FRecords.push_back(aRecord); }
    const std::vector<CallRecord>& Records() const noexcept { return FRecords; }

private:
    FaultKind FKind = FaultKind::None;
    unsigned long FChosenCall = 0;
    unsigned long FCalls = 0;
    bool FDisconnected = false;
    unsigned long FNextSerial = 0;
    std::unordered_map<const void*, FaultingDispatch*> FWrappers;
    long FLiveFactories = 0;
    long FLocks = 0;
    std::vector<unsigned long> FInstancesAt;
    std::vector<IDispatch*> FKept;
    std::vector<CallRecord> FRecords;
};

} // namespace quillmark::faults
