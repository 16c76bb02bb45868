// Apartments: each thread counts its CoInitialize calls; the process counts
// them all, and when its last apartment closes the unused server modules go.
#include <atomic>

#include "Platform/Ole/ComBase.h"
#include "Platform/Ole/Internal/Apartment.h"
#include "Platform/Ole/Internal/ModuleTable.h"

namespace {

struct ThreadApartment {
    int count = 0;
    DWORD model = COINIT_APARTMENTTHREADED;
};

thread_local ThreadApartment tApartment;
std::atomic<long> gOpenApartments{0};

constexpr DWORD kKnownCoInitFlags = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

} // namespace

namespace quillmark::ole::detail {

bool IsApartmentInitialised() noexcept { return tApartment.count > 0; }

} // namespace quillmark::ole::detail

HRESULT CoInitializeEx(LPVOID, DWORD dwCoInit)
{
    if ((dwCoInit & ~kKnownCoInitFlags) != 0) {
        return E_INVALIDARG;
    }
    const DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
    if (tApartment.count > 0 && tApartment.model != model) {
        return RPC_E_CHANGED_MODE; // not counted: the caller must not uninitialise for it
    }
    const bool first = tApartment.count == 0;
    tApartment.model = model;
    ++tApartment.count;
    ++gOpenApartments;
    return first ? S_OK : S_FALSE;
}

HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize()
{
    if (tApartment.count == 0) {
        return;
    }
    --tApartment.count;
    if (--gOpenApartments == 0) {
        quillmark::ole::detail::UnloadUnusedModules();
    }
}

void CoFreeUnusedLibraries() { quillmark::ole::detail::UnloadUnusedModules(); }
