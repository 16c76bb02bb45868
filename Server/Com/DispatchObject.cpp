/*
 * Answers IDispatch calls from a table of members. GetIDsOfNames turns names into DISPIDs; Invoke
 * looks the member up, and Answer runs Perform and turns its exceptions into result codes. Perform
 * chooses between Read, Write and CallBound, which binds the arguments and hands them to Call.
 * When a property gets more positional arguments than it has parameters, or cannot be written
 * itself, Read and Write pass the rest on to the default member of the object it returns.
 */
#include "Server/Com/DispatchObject.h"

#include "Server/Com/CreatingCall.h"
#include "Server/Com/ExceptionInfo.h"
#include "Server/Com/InvokeError.h"

#include <algorithm>
#include <exception>
#include <new>

namespace wbs::com {
namespace {

using quillmark::ole::UniqueVariant;

bool IsWrite(WORD aFlags) noexcept { return (aFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0; }

} // namespace

DispatchObject::DispatchObject(MemberTable aMembers, std::string_view aClassName)
    : ModuleObject(aClassName), mMembers(aMembers), mClassName(aClassName)
{}

DispatchObject::~DispatchObject() = default;

HRESULT STDMETHODCALLTYPE DispatchObject::GetTypeInfoCount(UINT* aCount)
{
    if (aCount == nullptr)
        return E_POINTER;
    *aCount = 0; // no type library: callers bind by name or by DISPID
    return S_OK;
}

// GetTypeInfoCount reports zero, so no index is valid.
HRESULT STDMETHODCALLTYPE DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** anInfo)
{
    if (anInfo == nullptr)
        return E_POINTER;
    *anInfo = nullptr;
    return DISP_E_BADINDEX;
}

// The first name is the member, and the others are names of its parameters. All ids are filled in
// even when some names are unknown, so the caller can see which ones failed.
HRESULT STDMETHODCALLTYPE DispatchObject::GetIDsOfNames(REFIID anIid, LPOLESTR* aNames, UINT aCount, LCID,
                                                        DISPID* anIds)
{
    if (IsDisconnected())
        return RPC_E_DISCONNECTED;
    // COM reserves this argument, and it must be IID_NULL.
    if (!IsEqualIID(anIid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (aNames == nullptr || anIds == nullptr || aCount == 0)
        return E_INVALIDARG;
    HRESULT answer = S_OK;
    const Member* member = FindMember(mMembers, aNames[0]);
    anIds[0] = member != nullptr ? member->id : DISPID_UNKNOWN;
    // Parameter names mean something only within their member, so an unknown member makes them all
    // unknown.
    for (UINT index = 1; index < aCount; ++index)
        anIds[index] = member != nullptr ? FindParameter(*member, aNames[index]) : DISPID_UNKNOWN;
    for (UINT index = 0; index < aCount; ++index)
        if (anIds[index] == DISPID_UNKNOWN)
            answer = DISP_E_UNKNOWNNAME;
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
    if (member == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    // Must stay alive until Answer returns, so that objects created on the way can find the call.
    const CallUnderWay call(*member, aFlags, *aParams);
    // No C++ exception may cross the COM boundary. Answer's handlers build strings, and an
    // exception thrown in one handler is not caught by the handlers beside it.
    try {
        return Answer(*member, aFlags, *aParams, aResult, anException, anArgumentError);
    } catch (...) {
        return E_OUTOFMEMORY; // only building a failure description can end here
    }
}

// A DispatchFault becomes its own code, with the argument's index if it has one. A Refusal or an
// unknown exception becomes DISP_E_EXCEPTION with a description, and a lack of memory is reported
// without one.
HRESULT DispatchObject::Answer(const Member& aMember, WORD aFlags, const DISPPARAMS& aParams, VARIANT* aResult,
                               EXCEPINFO* anException, UINT* anArgumentError)
{
    // A refusal is described as a failure of the access the caller asked for.
    const MemberAccess described = IsWrite(aFlags) ? kPut : AccessFor(aMember, aFlags);
    try {
        // Filled locally and handed over only on success, so a failed call leaves *aResult
        // untouched.
        UniqueVariant result;
        Perform(aMember, aFlags, aParams, result);
        if (aResult != nullptr)
            *aResult = result.Release();
        return S_OK;
    } catch (const DispatchFault& fault) {
        if (fault.ArgumentIndex() && anArgumentError != nullptr)
            *anArgumentError = *fault.ArgumentIndex();
        return fault.Code();
    } catch (const Refusal& refusal) {
        FillExceptionInfo(anException, refusal.HasDescription()
                                           ? std::string(refusal.what())
                                           : FailureDescription(aMember.name, described, mClassName));
        return DISP_E_EXCEPTION;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        FillExceptionInfo(anException, FailureDescription(aMember.name, described, mClassName));
        return DISP_E_EXCEPTION;
    }
}

void DispatchObject::Perform(const Member& aMember, WORD aFlags, const DISPPARAMS& aParams, UniqueVariant& aResult)
{
    // Comes first, because the counts and slots read below depend on well-formed parameters.
    InvokeArguments::Validate(aParams);
    const PositionalRange all{0, InvokeArguments::PositionalCount(aParams)};
    const std::optional<UINT> newValue = InvokeArguments::NewValueSlot(aParams);
    if (IsWrite(aFlags)) {
        // A property that can only be read is let through, since Write may pass the value on to
        // the object it returns. A member that is only a method is refused.
        if ((aMember.access & (kPut | kGet)) == 0)
            throw DispatchFault(DISP_E_MEMBERNOTFOUND);
        if (!newValue)
            throw DispatchFault(DISP_E_PARAMNOTFOUND);
        return Write(aMember, aParams, all, true);
    }
    if (newValue)
        throw DispatchFault(DISP_E_PARAMNOTFOUND, *newValue); // a new value for a read or a method
    switch (AccessFor(aMember, aFlags)) {
    case kGet: return Read(aMember, aParams, all, true, aResult);
    case kMethod: return CallBound(aMember, kMethod, aParams, all, true, aResult);
    default: throw DispatchFault(DISP_E_MEMBERNOTFOUND);
    }
}

// With one parameter and three positional arguments, the property is read with the first, and the
// default member of the object it returns takes the range {first + 1, 2}. Each default member
// passed on to has at least one parameter, so the remaining count shrinks and the recursion ends.
void DispatchObject::Read(const Member& aMember, const DISPPARAMS& aParams, PositionalRange aPositional,
                          bool aBindNamed, UniqueVariant& aResult)
{
    const auto own = static_cast<UINT>(aMember.parameters.size());
    if (aPositional.count <= own)
        return CallBound(aMember, kGet, aParams, aPositional, aBindNamed, aResult);
    // Holds the returned object while target, a plain reference into it, is in use.
    UniqueVariant object;
    CallBound(aMember, kGet, aParams, {aPositional.first, own}, aBindNamed, object);
    // Without an object to take them, the extra arguments are simply too many, hence this code.
    DispatchObject& target = TargetOf(object, DISP_E_BADPARAMCOUNT);
    // DISPID{}: the Windows headers' DISPID_VALUE is a plain 0, which could also be a name.
    const Member* byDefault = FindMember(target.mMembers, DISPID{DISPID_VALUE});
    // A default member without parameters could not take what is left.
    if (byDefault == nullptr || (byDefault->access & kGet) == 0 || byDefault->parameters.empty())
        throw DispatchFault(DISP_E_BADPARAMCOUNT);
    // Named arguments were bound to the first member and their positions refer to its parameters,
    // so they are not bound again.
    target.Read(*byDefault, aParams, {aPositional.first + own, aPositional.count - own}, false, aResult);
}

// For a read-only property with one parameter, writing 5 with the arguments (1, 2) reads the
// property with 1, then writes 5 to the default member of the result with the argument 2. The
// value is not part of aPositional; it travels in aParams.
void DispatchObject::Write(const Member& aMember, const DISPPARAMS& aParams, PositionalRange aPositional,
                           bool aBindNamed)
{
    UniqueVariant ignored;
    if ((aMember.access & kPut) != 0)
        return CallBound(aMember, kPut, aParams, aPositional, aBindNamed, ignored);
    // The property's object, read with the property's own arguments, takes the rest and the value.
    const auto own = std::min(static_cast<UINT>(aMember.parameters.size()), aPositional.count);
    UniqueVariant object;
    // own is no more than the parameter count, so this Read calls the property directly and
    // forwards nothing.
    Read(aMember, aParams, {aPositional.first, own}, aBindNamed, object);
    DispatchObject& target = TargetOf(object, DISP_E_MEMBERNOTFOUND);
    const Member* byDefault = FindMember(target.mMembers, DISPID{DISPID_VALUE});
    const PositionalRange rest{aPositional.first + own, aPositional.count - own};
    // A default member without a write of its own must take an argument, or nothing would end.
    if (byDefault == nullptr || ((byDefault->access & kPut) == 0 && (byDefault->parameters.empty() || rest.count == 0)))
        throw DispatchFault(DISP_E_MEMBERNOTFOUND);
    // The rest may be empty here if the default member can be written, as in a plain assignment to
    // a property that returns an object.
    target.Write(*byDefault, aParams, rest, false);
}

void DispatchObject::CallBound(const Member& aMember, MemberAccess anAccess, const DISPPARAMS& aParams,
                               PositionalRange aPositional, bool aBindNamed, UniqueVariant& aResult)
{
    // Invoke checked only the object it was called on; a call passed on reaches another one, which
    // may be disconnected.
    if (IsDisconnected())
        throw DispatchFault(RPC_E_DISCONNECTED);
    const InvokeArguments arguments(aParams, aMember, anAccess, aPositional, aBindNamed);
    Call(aMember, anAccess, arguments, aResult);
}

// The downcast is valid only for this module's own objects, so the check has to come first. For
// others the answer is null, and calls are not passed on to them.
DispatchObject* DispatchObject::ImplementationOf(IDispatch* anObject) noexcept
{
    // The module's list tells its objects from a client's, which may answer any query.
    return IsLiveDispatch(anObject) ? static_cast<DispatchObject*>(anObject) : nullptr;
}

// The caller chooses the code for a value that is no object of this module: Read reports a bad
// argument count, Write a member not found. The reference is good only while anObject holds the
// object.
DispatchObject& DispatchObject::TargetOf(const UniqueVariant& anObject, HRESULT aNoObject)
{
    const VARIANT& value = *anObject.Get();
    DispatchObject* implementation = value.vt == VT_DISPATCH ? ImplementationOf(value.pdispVal) : nullptr;
    if (implementation == nullptr)
        throw DispatchFault(aNoObject); // nothing to pass the call on to
    return *implementation;
}

} // namespace wbs::com
