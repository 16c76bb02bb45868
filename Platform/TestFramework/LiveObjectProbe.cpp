/*
 * Keeps the process-wide probe in a function-local static, constructed on first use; installing
 * swaps in the new pointer and returns the old.
 */
#include "Platform/TestFramework/LiveObjectProbe.h"

#include <utility>

namespace {
std::shared_ptr<ILiveObjectProbe>& TheProbe()
{
    static std::shared_ptr<ILiveObjectProbe> probe;
    return probe;
}
} // namespace

std::shared_ptr<ILiveObjectProbe> InstallLiveObjectProbe(std::shared_ptr<ILiveObjectProbe> aProbe)
{
    return std::exchange(TheProbe(), std::move(aProbe));
}

std::shared_ptr<ILiveObjectProbe> InstalledLiveObjectProbe() { return TheProbe(); }
