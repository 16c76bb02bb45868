// The four entry points of the fault-injecting module, and the listing of live objects it
// passes on to the module it wraps. Registration puts it in front of whatever class answers
// "Excel.Application" in the prefix and remembers that class in the plan; activation loads the
// real module from there and wraps its class factory.
#include "Platform/Rtl/SafeFile.h"
#include "Platform/Ole/ClassRegistry.h"
#include "Platform/Ole/Ole.h"
#include "tests/Faults/Module/FaultLedger.h"
#include "tests/Faults/Module/FaultPlan.h"
#include "tests/Faults/Module/FaultingClassFactory.h"
#include "tests/Faults/Module/InnerModule.h"
#include "tests/Faults/Module/UnloadReport.h"
#include "tests/Faults/Module/WrapperClsid.h"

#include <dlfcn.h>

#include <optional>
#include <system_error>

#define FAULTS_EXPORT __attribute__((visibility("default")))

namespace quillmark::faults {
namespace {

// The plan of this load of the module, read at its first activation. Its destructor writes
// the report at unload or process exit when nobody asked the module whether it may go, so a
// run that skipped that question shows as such.
class ActivationState {
public:
    static ActivationState& Instance()
    {
        // The ledger and the inner module are made first so that they outlive this state.
        FaultLedger::Instance();
        InnerModule::Instance();
        static ActivationState state;
        return state;
    }

    HRESULT Activate()
    {
        if (FPlan) {
            return S_OK;
        }
        FPlan = ReadFaultPlan();
        if (!FPlan) {
            return CO_E_ERRORINDLL;
        }
        FaultLedger::Instance().Arm(FPlan->Kind, FPlan->Call);
        return InnerModule::Instance().Load(FPlan->InnerModule);
    }
    const CLSID& InnerClsid() const { return FPlan->InnerClsid; }
    bool Activated() const noexcept { return FPlan.has_value(); }
    void NoteAsked() noexcept { FAsked = true; }

    ActivationState(const ActivationState&) = delete;
    ActivationState& operator=(const ActivationState&) = delete;

private:
    ActivationState() = default;
    ~ActivationState()
    {
        if (FPlan && !FAsked) {
            WriteUnloadReport(
                FormatUnloadReport(FaultLedger::Instance(), false, InnerModule::Instance().CanUnloadNow(), S_FALSE));
        }
        // While the inner module is still loaded: it goes with the InnerModule, after this.
        FaultLedger::Instance().ReleaseKept();
    }

    std::optional<FaultPlan> FPlan;
    bool FAsked = false;
};

std::filesystem::path OwnModulePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&OwnModulePath), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return std::filesystem::absolute(info.dli_fname);
}

// The class the wrapper is to stand in front of: what "Excel.Application" names now, or,
// when the wrapper already took that name over, what its earlier plan recorded.
std::optional<FaultPlan> PlanForRegistration()
{
    const auto current = ole::FindProgId(kWrappedProgId);
    if (current && !(*current == CLSID_FaultInjectingServer)) {
        const auto module = ole::FindInprocServer(*current);
        if (!module) {
            return std::nullopt;
        }
        FaultPlan plan;
        plan.InnerModule = *module;
        plan.InnerClsid = *current;
        return plan;
    }
    auto earlier = ReadFaultPlan();
    if (earlier) {
        earlier->Kind = FaultKind::None;
        earlier->Call = 0;
    }
    return earlier;
}

} // namespace
} // namespace quillmark::faults

using namespace quillmark::faults;

extern "C" FAULTS_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    if (!(rclsid == CLSID_FaultInjectingServer)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    ActivationState& state = ActivationState::Instance();
    const HRESULT activated = state.Activate();
    if (FAILED(activated)) {
        return activated;
    }
    quillmark::ole::ComPtr<IClassFactory> inner;
    const HRESULT found = InnerModule::Instance().GetClassObject(state.InnerClsid(), IID_IClassFactory,
                                                                 inner.ReleaseAndGetVoidAddressOf());
    if (FAILED(found)) {
        return found;
    }
    if (!inner) {
        return E_UNEXPECTED;
    }
    quillmark::ole::ComPtr<IClassFactory> factory;
    factory.Attach(FaultingClassFactory::Wrap(*inner.Get()));
    return factory->QueryInterface(riid, ppv);
}

extern "C" FAULTS_EXPORT HRESULT DllCanUnloadNow()
{
    const FaultLedger& ledger = FaultLedger::Instance();
    const HRESULT inner = InnerModule::Instance().CanUnloadNow();
    const bool nothingOfMine = ledger.LiveWrappers() == 0 && ledger.LiveFactories() == 0 && ledger.Locks() == 0;
    const HRESULT answer = nothingOfMine && inner == S_OK ? S_OK : S_FALSE;
    ActivationState& state = ActivationState::Instance();
    if (state.Activated()) {
        state.NoteAsked();
        WriteUnloadReport(FormatUnloadReport(ledger, true, inner, answer));
    }
    return answer;
}

// The objects are the wrapped module's: a wrapper holds no object of its own that a client could
// forget, only the server's (a Keep fault's reference among them).
extern "C" FAULTS_EXPORT HRESULT STDAPICALLTYPE WorkbookServerLiveObjects(DWORD aFlags,
                                                                          WorkbookServerLiveObjectVisitor aVisitor,
                                                                          void* aContext)
{
    return InnerModule::Instance().ListLiveObjects(aFlags, aVisitor, aContext);
}

// For the module's own tests: gives back the references a Keep fault holds, so that the module
// can go and a later activation starts afresh.
extern "C" FAULTS_EXPORT void FaultInjectingReleaseKept() { FaultLedger::Instance().ReleaseKept(); }

extern "C" FAULTS_EXPORT HRESULT DllRegisterServer()
{
    const std::filesystem::path own = OwnModulePath();
    const auto plan = PlanForRegistration();
    if (own.empty() || !plan) {
        return SELFREG_E_CLASS;
    }
    const HRESULT registered =
        quillmark::ole::RegisterInprocServer(CLSID_FaultInjectingServer, kWrappedProgId, own.c_str());
    if (FAILED(registered)) {
        return registered;
    }
    return quillmark::rtl::WriteFileSafely(FaultPlanPath(), FormatFaultPlan(*plan)) ? SELFREG_E_CLASS : S_OK;
}

extern "C" FAULTS_EXPORT HRESULT DllUnregisterServer()
{
    const auto plan = ReadFaultPlan();
    std::error_code ignored;
    std::filesystem::remove(FaultPlanPath(), ignored);
    std::filesystem::remove(FaultReportPath(), ignored);
    const HRESULT removed = quillmark::ole::UnregisterInprocServer(CLSID_FaultInjectingServer, kWrappedProgId);
    if (FAILED(removed) || !plan) {
        return removed;
    }
    // The name goes back to the class the wrapper stood in front of.
    return quillmark::ole::RegisterInprocServer(plan->InnerClsid, kWrappedProgId, plan->InnerModule.c_str());
}
