/*
 * Holds the state that the wrappers, the factory and the module's entry points share. Each wrapper
 * enters itself when constructed and leaves when destroyed, so looking up an interface pointer
 * tells a wrapper from a foreign object.
 */
#include "tests/Faults/Module/FaultLedger.h"

#include "tests/Faults/Module/FaultingDispatch.h"

namespace quillmark::faults {

FaultLedger& FaultLedger::Instance()
{
    // Lives as long as the module stays loaded: a fresh load starts a fresh count.
    static FaultLedger ledger;
    return ledger;
}

void FaultLedger::Arm(FaultKind aKind, unsigned long aCall)
{
    FKind = aKind;
    FChosenCall = aCall;
}

bool FaultLedger::IsChosen(unsigned long aCall) const noexcept
{
    // BeginCall numbers from 1, so a chosen call of 0 matches nothing.
    return FKind != FaultKind::None && aCall == FChosenCall;
}

unsigned long FaultLedger::WrapperCreated(FaultingDispatch& aWrapper)
{
    // The key is the address of the IDispatch base, the same pointer a VARIANT carries; any other
    // base address could make FindWrapper miss.
    FWrappers.emplace(static_cast<IDispatch*>(&aWrapper), &aWrapper);
    return ++FNextSerial;
}

void FaultLedger::WrapperDestroyed(FaultingDispatch& aWrapper) noexcept
{
    FWrappers.erase(static_cast<IDispatch*>(&aWrapper));
}

void FaultLedger::Keep(IDispatch& anObject)
{
    // An object kept twice is listed twice, and so released twice.
    FKept.push_back(&anObject);
    anObject.AddRef();
}

void FaultLedger::ReleaseKept() noexcept
{
    for (IDispatch* object : FKept) {
        object->Release();
    }
    FKept.clear();
}

FaultingDispatch* FaultLedger::FindWrapper(const void* anInterface) const noexcept
{
    const auto found = FWrappers.find(anInterface);
    return found == FWrappers.end() ? nullptr : found->second;
}

} // namespace quillmark::faults
