#include "Server/Com/DispatchObject.h"

#include "Server/Com/ExceptionInfo.h"
#include "Server/Com/InvokeError.h"

#include <exception>
#include <new>

namespace wbs::com {

DispatchObject::DispatchObject(MemberTable aMembers, std::string_view aClassName) noexcept
    : mMembers(aMembers), mClassName(aClassName)
{
}

HRESULT STDMETHODCALLTYPE DispatchObject::GetTypeInfoCount(UINT* aCount)
{
    if (aCount == nullptr)
        return E_POINTER;
    *aCount = 0; // no type library: callers bind by name or by DISPID
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** anInfo)
{
    if (anInfo == nullptr)
        return E_POINTER;
    *anInfo = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT STDMETHODCALLTYPE DispatchObject::GetIDsOfNames(REFIID anIid, LPOLESTR* aNames, UINT aCount, LCID,
                                                        DISPID* anIds)
{
    if (IsDisconnected())
        return RPC_E_DISCONNECTED;
    if (!IsEqualIID(anIid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (aNames == nullptr || anIds == nullptr || aCount == 0)
        return E_INVALIDARG;
    HRESULT answer = S_OK;
    const Member* member = FindMember(mMembers, aNames[0]);
    anIds[0] = member != nullptr ? member->id : DISPID_UNKNOWN;
    if (member == nullptr)
        answer = DISP_E_UNKNOWNNAME;
    // No member takes named arguments, so every parameter name is unknown.
    for (UINT index = 1; index < aCount; ++index) {
        anIds[index] = DISPID_UNKNOWN;
        answer = DISP_E_UNKNOWNNAME;
    }
    return answer;
}

HRESULT STDMETHODCALLTYPE DispatchObject::Invoke(DISPID aMember, REFIID anIid, LCID, WORD aFlags, DISPPARAMS* aParams,
                                                 VARIANT* aResult, EXCEPINFO* anException, UINT* anArgumentError)
{
    if (IsDisconnected())
        return RPC_E_DISCONNECTED;
    if (!IsEqualIID(anIid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (aParams == nullptr)
        return E_INVALIDARG;
    const Member* member = FindMember(mMembers, aMember);
    const MemberAccess access = member != nullptr ? AccessFor(*member, aFlags) : MemberAccess{};
    if (access == MemberAccess{})
        return DISP_E_MEMBERNOTFOUND;
    try {
        return Answer(*member, access, *aParams, aResult, anException, anArgumentError);
    } catch (...) {
        return E_OUTOFMEMORY; // only building a failure description can end here
    }
}

HRESULT DispatchObject::Answer(const Member& aMember, MemberAccess anAccess, const DISPPARAMS& aParams,
                               VARIANT* aResult, EXCEPINFO* anException, UINT* anArgumentError)
{
    try {
        const InvokeArguments arguments(aParams, anAccess);
        quillmark::ole::UniqueVariant result;
        Call(aMember, anAccess, arguments, result);
        if (aResult != nullptr)
            *aResult = result.Release();
        return S_OK;
    } catch (const DispatchFault& fault) {
        if (fault.ArgumentIndex() && anArgumentError != nullptr)
            *anArgumentError = *fault.ArgumentIndex();
        return fault.Code();
    } catch (const Refusal& refusal) {
        FillExceptionInfo(anException, refusal.HasDescription() ? std::string(refusal.what())
                                                                : FailureDescription(aMember.name, anAccess, mClassName));
        return DISP_E_EXCEPTION;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        FillExceptionInfo(anException, FailureDescription(aMember.name, anAccess, mClassName));
        return DISP_E_EXCEPTION;
    }
}
} // namespace wbs::com
