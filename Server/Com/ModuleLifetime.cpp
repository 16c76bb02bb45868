#include "Server/Com/ModuleLifetime.h"

#include "Server/Com/LiveObject.h"

#include <atomic>

namespace wbs::com {
namespace {

std::atomic<long> gLocks{0};

} // namespace

void LockServer(bool aLock) noexcept
{
    if (aLock)
        gLocks.fetch_add(1, std::memory_order_relaxed);
    else if (gLocks.load() > 0) // an unbalanced unlock must not make the count negative
        gLocks.fetch_sub(1, std::memory_order_acq_rel);
}

bool CanUnload() noexcept { return NoObjectAlive() && gLocks.load(std::memory_order_acquire) == 0; }

} // namespace wbs::com
