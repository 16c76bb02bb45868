#pragma once
// The IDispatch machinery every object of the server shares: reference counting, interface
// queries, name lookup and Invoke. Invoke finds the member by DISPID, binds the arguments and
// calls Call(); whatever Call() throws becomes the HRESULT (and EXCEPINFO) a real server gives,
// so no exception leaves a COM method. An object of an application that has quit answers
// RPC_E_DISCONNECTED, as the proxy of a server that has exited does.

#include "Platform/Ole/Ole.h"
#include "Server/Com/InvokeArguments.h"
#include "Server/Com/Member.h"
#include "Server/Com/ModuleObject.h"

#include <string_view>
#include <utility>

namespace wbs::com {

class DispatchObject : public ModuleObject<IDispatch> {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* aCount) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT anIndex, LCID aLocale, ITypeInfo** anInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID anIid, LPOLESTR* aNames, UINT aCount, LCID aLocale,
                                            DISPID* anIds) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID aMember, REFIID anIid, LCID aLocale, WORD aFlags, DISPPARAMS* aParams,
                                     VARIANT* aResult, EXCEPINFO* anException, UINT* anArgumentError) override;

protected:
    // aClassName names the object in failure descriptions ("Range").
    DispatchObject(MemberTable aMembers, std::string_view aClassName) noexcept;
    ~DispatchObject() override = default;

    virtual bool IsDisconnected() const noexcept = 0;

    // Performs one call of aMember; a result goes into aResult, which stays VT_EMPTY otherwise.
    virtual void Call(const Member& aMember, MemberAccess anAccess, const InvokeArguments& anArguments,
                      quillmark::ole::UniqueVariant& aResult) = 0;

private:
    HRESULT Answer(const Member& aMember, MemberAccess anAccess, const DISPPARAMS& aParams, VARIANT* aResult,
                   EXCEPINFO* anException, UINT* anArgumentError);

    MemberTable mMembers;
    std::string_view mClassName;
};

// A new object of class T holding the one reference the caller receives.
template <class T, class... Args>
quillmark::ole::ComPtr<IDispatch> MakeObject(Args&&... anArguments)
{
    quillmark::ole::ComPtr<IDispatch> object;
    object.Attach(new T(std::forward<Args>(anArguments)...)); // its count starts at one: ours
    return object;
}

} // namespace wbs::com
