#include "Server/Com/ModuleLifetime.h"

#include <atomic>

namespace wbs::com {
namespace {

std::atomic<long> gLiveObjects{0};
std::atomic<long> gLocks{0};

} // namespace

void ObjectCreated() noexcept
{
    gLiveObjects.fetch_add(1, std::memory_order_relaxed);
}

void ObjectDestroyed() noexcept
{
    gLiveObjects.fetch_sub(1, std::memory_order_acq_rel);
}

void LockServer(bool aLock) noexcept
{
    if (aLock)
        gLocks.fetch_add(1, std::memory_order_relaxed);
    else if (gLocks.load() > 0) // an unbalanced unlock must not make the count negative
        gLocks.fetch_sub(1, std::memory_order_acq_rel);
}

bool CanUnload() noexcept
{
    return gLiveObjects.load(std::memory_order_acquire) == 0 && gLocks.load(std::memory_order_acquire) == 0;
}

} // namespace wbs::com
