/*
 * Turns the ledger's state at unload time into text and stores it as a file. FormatUnloadReport
 * only reads the ledger and builds the string, with summary lines first, then instances, then
 * calls in the order of the records. WriteUnloadReport takes that finished string, so formatting
 * and file access stay separate and no file problem reaches the caller.
 */
#include "tests/Faults/Module/UnloadReport.h"

#include "Platform/Rtl/SafeFile.h"
#include "tests/Faults/Module/FaultLedger.h"
#include "tests/Faults/Module/FaultPlan.h"

#include <cstdio>
#include <sstream>

namespace quillmark::faults {
namespace {

std::string Hex(HRESULT aCode)
{
    char text[16];
    // The cast gives %X the unsigned value it expects. Eight digits and the terminator fit the
    // buffer; E_NOINTERFACE, for example, gives 80004002.
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(aCode));
    return text;
}

std::string AnswerName(HRESULT aCode)
{
    if (aCode == S_OK) {
        return "S_OK";
    }
    // Other success codes and all failures appear as eight hex digits.
    return aCode == S_FALSE ? "S_FALSE" : Hex(aCode);
}

void WriteCall(std::ostringstream& aText, const CallRecord& aCall)
{
    aText << "call=" << aCall.Number << " object=" << aCall.Object << " dispid=" << aCall.DispId
          << " flags=" << aCall.Flags << " args=" << aCall.Args << " named=" << aCall.NamedArgs
          << " result=" << aCall.WantsResult << " excepinfo=" << aCall.PassesExceptInfo
          << " inner=" << aCall.InnerCalled << " vt=" << aCall.InnerResultVt << " new=" << aCall.NewObject
          << " answer=" << Hex(aCall.Answer) << " faulted=" << aCall.Faulted << " delivered=" << aCall.Delivered
          << '\n';
}

} // namespace

std::string FormatUnloadReport(const FaultLedger& aLedger, bool anAsked, HRESULT anInnerAnswer, HRESULT anAnswer)
{
    std::ostringstream text;
    bool delivered = false;
    for (const CallRecord& call : aLedger.Records()) {
        // Computed ahead of the output because the summary line precedes the calls. One record
        // that is both faulted and delivered is enough; with no records it stays 0.
        delivered = delivered || (call.Faulted && call.Delivered);
    }
    text << "asked=" << anAsked << '\n'
         << "live-wrappers=" << aLedger.LiveWrappers() << '\n'
         << "live-factories=" << aLedger.LiveFactories() << '\n'
         << "server-locks=" << aLedger.Locks() << '\n'
         << "inner-can-unload=" << AnswerName(anInnerAnswer) << '\n'
         << "answer=" << AnswerName(anAnswer) << '\n'
         << "calls=" << aLedger.Calls() << '\n'
         << "fault-kind=" << FaultKindName(aLedger.Kind()) << '\n'
         << "fault-call=" << aLedger.ChosenCall() << '\n'
         << "fault-delivered=" << delivered << '\n';
    for (const unsigned long before : aLedger.InstancesAt()) {
        text << "instance=" << before << '\n';
    }
    for (const CallRecord& call : aLedger.Records()) {
        WriteCall(text, call);
    }
    return text.str();
}

void WriteUnloadReport(const std::string& aReport) noexcept
{
    // The function is noexcept, so an exception from the folder or file calls would end the
    // process if it left this block.
    try {
        std::filesystem::create_directories(WrapperEntryDirectory());
        static_cast<void>(quillmark::rtl::WriteFileSafely(FaultReportPath(), aReport));
    } catch (...) {
        // A report that cannot be written shows as a missing report to whoever reads it.
    }
}

} // namespace quillmark::faults
