// The report the wrapper leaves in the prefix when it is asked whether it may be unloaded
// (the last CoUninitialize of the process asks): what is still alive, what the inner module
// answered, and every call of the run. Lines of key=value, then one line per call:
//   asked=1 | live-wrappers=N | live-factories=N | server-locks=N
//   inner-can-unload=S_OK|S_FALSE|<hex> | answer=S_OK|S_FALSE | calls=N
//   fault-kind=<kind> | fault-call=N | fault-delivered=0|1
//   instance=<calls made before the top object was created>      (one line per instance)
//   call=N object=S dispid=D flags=F args=A named=M result=0|1 excepinfo=0|1 inner=0|1
//        vt=<inner result vt> new=<serial> answer=<hex> faulted=0|1 delivered=0|1
#pragma once

#include "Platform/Ole/Ole.h"

#include <string>

namespace quillmark::faults {

class FaultLedger;

std::string FormatUnloadReport(const FaultLedger& aLedger, bool anAsked, HRESULT anInnerAnswer, HRESULT anAnswer);

// Writes the report into the wrapper's entry of the prefix, whole or not at all.
void WriteUnloadReport(const std::string& aReport) noexcept;

} // namespace quillmark::faults
