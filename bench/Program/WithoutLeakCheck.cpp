// For ProgramRunBenchmark only: preloaded into the console program, it stands in for the two
// calls through which the program's live-object probe reaches the server modules, so the run
// does everything but the leak check's work in the modules: no module is asked for its live
// objects (each census comes back empty) and no module records the calls that create objects.
// What stays is the framework's own share (two empty censuses compared per test).
#include "Platform/Ole/ServerModules.h"

namespace quillmark::ole {

std::vector<ServerModuleCensus> TakeServerModuleCensus() { return {}; }

void SetCreatingCallsRecorded(bool) {}

} // namespace quillmark::ole
