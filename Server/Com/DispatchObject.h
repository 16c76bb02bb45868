#pragma once
// The IDispatch machinery every object of the server shares: reference counting, interface
// queries, name lookup and Invoke. Invoke finds the member by DISPID, binds the arguments to its
// parameters and calls Call(); whatever Call() throws becomes the HRESULT (and EXCEPINFO) a real
// server gives, so no exception leaves a COM method. An object of an application that has quit
// answers RPC_E_DISCONNECTED, as the proxy of a server that has exited does.
//
// Calls as scripts make them, as the application answers them:
// - a read given more arguments than its member takes passes the rest to the default member
//   (DISPID_VALUE) of the object it answers: Worksheets(1), Cells(2, 3), Rows(4);
// - a write to a property that has no write assigns the default member of the object the
//   property answers, with the arguments the property does not take: Cells(2, 3) = 5,
//   Range("A1") = 5.
// A refusal on the way is described by the member the caller named.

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
    // The member's DISPID, then the positions of the named parameters that follow it.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID anIid, LPOLESTR* aNames, UINT aCount, LCID aLocale,
                                            DISPID* anIds) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID aMember, REFIID anIid, LCID aLocale, WORD aFlags, DISPPARAMS* aParams,
                                     VARIANT* aResult, EXCEPINFO* anException, UINT* anArgumentError) override;

    MemberTable Members() const noexcept { return mMembers; }

    // The object of this module behind an IDispatch, borrowed (the caller keeps its reference);
    // null for any other object.
    static DispatchObject* ImplementationOf(IDispatch* anObject) noexcept;

protected:
    // aClassName names the object in failure descriptions ("Range").
    DispatchObject(MemberTable aMembers, std::string_view aClassName);
    ~DispatchObject() override;

    virtual bool IsDisconnected() const noexcept = 0;

    // Performs one call of aMember; a result goes into aResult, which stays VT_EMPTY otherwise.
    virtual void Call(const Member& aMember, MemberAccess anAccess, const InvokeArguments& anArguments,
                      quillmark::ole::UniqueVariant& aResult) = 0;

private:
    HRESULT Answer(const Member& aMember, WORD aFlags, const DISPPARAMS& aParams, VARIANT* aResult,
                   EXCEPINFO* anException, UINT* anArgumentError);
    void Perform(const Member& aMember, WORD aFlags, const DISPPARAMS& aParams, quillmark::ole::UniqueVariant& aResult);
    void Read(const Member& aMember, const DISPPARAMS& aParams, PositionalRange aPositional, bool aBindNamed,
              quillmark::ole::UniqueVariant& aResult);
    void Write(const Member& aMember, const DISPPARAMS& aParams, PositionalRange aPositional, bool aBindNamed);
    void CallBound(const Member& aMember, MemberAccess anAccess, const DISPPARAMS& aParams, PositionalRange aPositional,
                   bool aBindNamed, quillmark::ole::UniqueVariant& aResult);
    // The object of this module a result holds, for a call passed on to its default member;
    // aNoObject is the answer when it holds none.
    static DispatchObject& TargetOf(const quillmark::ole::UniqueVariant& anObject, HRESULT aNoObject);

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
