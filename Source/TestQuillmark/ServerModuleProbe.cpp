/*
 * Switches the recording of creating calls on for the probe's lifetime and translates each
 * module's census into the framework's form.
 */
#include "Source/TestQuillmark/ServerModuleProbe.h"

#include "Platform/Ole/ServerModules.h"

TServerModuleProbe::TServerModuleProbe() { quillmark::ole::SetCreatingCallsRecorded(true); }

TServerModuleProbe::~TServerModuleProbe() { quillmark::ole::SetCreatingCallsRecorded(false); }

TLiveObjectCensus TServerModuleProbe::TakeCensus()
{
    TLiveObjectCensus census;
    for (quillmark::ole::ServerModuleCensus& module : quillmark::ole::TakeServerModuleCensus()) {
        // A module without a list is reported by path alone, and only when it answers S_FALSE,
        // meaning still in use.
        if (!module.liveObjects) {
            if (module.canUnloadNow == S_FALSE) {
                census.UnlistedOwnersInUse.push_back(module.path);
            }
            continue;
        }
        for (quillmark::ole::LiveObjectEntry& object : *module.liveObjects) {
            // The path is copied because every object of the module needs it.
            census.Objects.push_back(
                {module.path, object.serial, std::move(object.kind), std::move(object.createdBy), object.references});
        }
    }
    return census;
}
