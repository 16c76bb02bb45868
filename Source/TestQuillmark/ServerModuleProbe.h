#pragma once
// The program's live-object probe: the census of the server modules COM has loaded (what each
// one's DllCanUnloadNow answers, and the objects it lists where it exports
// WorkbookServerLiveObjects), in the framework's terms. While a probe exists the modules record
// the call that creates each object, so the report can name it.

#include "Platform/TestFramework/LiveObjectProbe.h"

class TServerModuleProbe final : public ILiveObjectProbe {
public:
    TServerModuleProbe();
    ~TServerModuleProbe() override;
    TServerModuleProbe(const TServerModuleProbe&) = delete;
    TServerModuleProbe& operator=(const TServerModuleProbe&) = delete;

    TLiveObjectCensus TakeCensus() override;
};
