#pragma once
// What keeps the server module loaded: its live COM objects (LiveObject counts them) and the
// locks of IClassFactory::LockServer. DllCanUnloadNow answers from these counts.

namespace wbs::com {

void LockServer(bool aLock) noexcept;

// True when no object of the module is alive and no lock is held.
bool CanUnload() noexcept;

} // namespace wbs::com
