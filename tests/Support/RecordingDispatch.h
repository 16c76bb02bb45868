#pragma once

// A fake automation object for tests. It records what every Invoke received (member, flags,
// locale, interface id, the arguments in slot order, the named arguments, which out pointers
// were null) and answers with scripted HRESULTs, result values and exception records.
// It counts its references (TestComObject) so a test can show that every reference handed out
// was released.
//
//   auto object = RecordingDispatch::Create();
//   object->AnswerFor(572, InvokeAnswer::ReturningObject(child.Get()));
//   object->QueueAnswer(InvokeAnswer::Failing(DISP_E_MEMBERNOTFOUND)); // next call only
//   ... calls ...
//   EXPECT_EQ(object->LastCall().Flags, DISPATCH_PROPERTYGET);

#include "Platform/Ole/Ole.h"
#include "tests/Support/RawVariant.h"
#include "tests/Support/TestComObject.h"

#include <cstddef>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quillmark::test {

// An owned copy of a VARIANT (VariantCopy in, VariantClear out).
using RecordedVariant = quillmark::test::RawVariant;

// What one Invoke received.
struct InvokeRecord {
    DISPID DispId = 0;
    IID Iid{};
    LCID Locale = 0;
    WORD Flags = 0;
    UINT ArgCount = 0;
    bool ArgsNull = true;              // rgvarg was null
    std::vector<RecordedVariant> Args; // copies of rgvarg, slot 0 first
    UINT NamedArgCount = 0;
    bool NamedArgsNull = true; // rgdispidNamedArgs was null
    std::vector<DISPID> NamedArgs;
    bool ResultNull = true;               // pVarResult was null
    bool ExcepInfoNull = true;            // pExcepInfo was null
    bool ArgErrNull = true;               // puArgErr was null
    VARTYPE ResultTypeOnEntry = VT_EMPTY; // vt of *pVarResult when Invoke was entered
    bool ExcepInfoZeroOnEntry = true;     // every byte of *pExcepInfo zero when Invoke was entered
};

// How the fake answers one Invoke.
struct InvokeAnswer {
    HRESULT Result = S_OK;
    bool HasValue = false;
    RecordedVariant Value;       // copied into pVarResult (when not null), whatever Result is
    bool FillsExcepInfo = false; // fills *pExcepInfo (when not null) with the fields below
    SCODE ExceptionSCode = 0;
    WORD ExceptionCode = 0;
    std::string ExceptionSource; // ASCII; becomes a BSTR owned by the caller
    std::string ExceptionDescription;
    bool DefersDescription = false;   // the description comes only through pfnDeferredFillIn
    UINT ArgErr = 0;                  // written to *puArgErr (when not null)
    bool OverwritesArguments = false; // writes ArgumentsBecome into every argument slot
    RecordedVariant ArgumentsBecome;

    static InvokeAnswer Ok() { return InvokeAnswer{}; }
    static InvokeAnswer Failing(HRESULT aResult)
    {
        InvokeAnswer answer;
        answer.Result = aResult;
        return answer;
    }
    static InvokeAnswer Returning(const VARIANT& aValue)
    {
        InvokeAnswer answer;
        answer.HasValue = true;
        answer.Value = RecordedVariant(aValue);
        return answer;
    }
    static InvokeAnswer Returning(const quillmark::test::RawVariant& aValue) { return Returning(aValue.Raw()); }
    // VT_DISPATCH holding anObject; the answer keeps one reference while it lives.
    static InvokeAnswer ReturningObject(IDispatch* anObject)
    {
        return Returning(quillmark::test::RawVariant::Dispatch(anObject));
    }
    // VT_UNKNOWN holding anObject.
    static InvokeAnswer ReturningUnknown(IUnknown* anObject)
    {
        return Returning(quillmark::test::RawVariant::Unknown(anObject));
    }
    // S_OK from a server that changes its arguments in place: every slot becomes aValue.
    static InvokeAnswer ChangingArgumentsTo(const VARIANT& aValue)
    {
        InvokeAnswer answer;
        answer.OverwritesArguments = true;
        answer.ArgumentsBecome = RecordedVariant(aValue);
        return answer;
    }
    // DISP_E_EXCEPTION with the exception record filled.
    static InvokeAnswer RaisingException(SCODE anSCode, std::string aDescription = "Server error",
                                         std::string aSource = "RecordingDispatch")
    {
        InvokeAnswer answer;
        answer.Result = DISP_E_EXCEPTION;
        answer.FillsExcepInfo = true;
        answer.ExceptionSCode = anSCode;
        answer.ExceptionDescription = std::move(aDescription);
        answer.ExceptionSource = std::move(aSource);
        return answer;
    }
};

class RecordingDispatch final : public quillmark::test::TestDispatchObject {
public:
    // A new object with one reference, held by the returned pointer.
    static quillmark::ole::ComPtr<RecordingDispatch> Create()
    {
        quillmark::ole::ComPtr<RecordingDispatch> object;
        object.Attach(new RecordingDispatch());
        return object;
    }

    RecordingDispatch(const RecordingDispatch&) = delete;
    RecordingDispatch& operator=(const RecordingDispatch&) = delete;

    // Answers are taken from the queue first (in call order), then from the standing answer
    // of the member, then the default answer (S_OK, no value).
    void SetDefaultAnswer(InvokeAnswer anAnswer) { FDefaultAnswer = std::move(anAnswer); }
    void AnswerFor(DISPID aDispId, InvokeAnswer anAnswer) { FAnswersByDispId[aDispId] = std::move(anAnswer); }
    void QueueAnswer(InvokeAnswer anAnswer) { FQueuedAnswers.push_back(std::move(anAnswer)); }
    // When false, QueryInterface refuses IID_IDispatch (the object is then only an IUnknown).
    void SetOffersDispatch(bool anOffers) { FOffersDispatch = anOffers; }

    const std::vector<InvokeRecord>& Calls() const noexcept { return FCalls; }
    const InvokeRecord& LastCall() const
    {
        if (FCalls.empty())
            throw std::logic_error("RecordingDispatch: no call recorded");
        return FCalls.back();
    }
    void ClearCalls() noexcept { FCalls.clear(); }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                     VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override
    {
        FCalls.push_back(Record(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr));
        const InvokeAnswer answer = NextAnswer(dispIdMember);
        if (pVarResult != nullptr && answer.HasValue)
            VariantCopy(pVarResult, const_cast<VARIANT*>(&answer.Value.Raw()));
        if (pExcepInfo != nullptr && answer.FillsExcepInfo)
            FillExcepInfo(*pExcepInfo, answer);
        if (puArgErr != nullptr)
            *puArgErr = answer.ArgErr;
        if (answer.OverwritesArguments && pDispParams != nullptr && pDispParams->rgvarg != nullptr)
            for (UINT slot = 0; slot < pDispParams->cArgs; ++slot) {
                VariantClear(&pDispParams->rgvarg[slot]);
                VariantCopy(&pDispParams->rgvarg[slot], const_cast<VARIANT*>(&answer.ArgumentsBecome.Raw()));
            }
        return answer.Result;
    }

private:
    RecordingDispatch() = default;
    ~RecordingDispatch() override = default;

    bool Offers(REFIID anIid) const noexcept override
    {
        return IsEqualIID(anIid, IID_IUnknown) || (FOffersDispatch && IsEqualIID(anIid, IID_IDispatch));
    }

    static InvokeRecord Record(DISPID aDispId, REFIID anIid, LCID aLocale, WORD aFlags, const DISPPARAMS* aParams,
                               const VARIANT* aResult, const EXCEPINFO* anExcepInfo, const UINT* anArgErr)
    {
        InvokeRecord record;
        record.DispId = aDispId;
        record.Iid = anIid;
        record.Locale = aLocale;
        record.Flags = aFlags;
        if (aParams != nullptr) {
            record.ArgCount = aParams->cArgs;
            record.ArgsNull = aParams->rgvarg == nullptr;
            for (UINT slot = 0; aParams->rgvarg != nullptr && slot < aParams->cArgs; ++slot)
                record.Args.emplace_back(aParams->rgvarg[slot]);
            record.NamedArgCount = aParams->cNamedArgs;
            record.NamedArgsNull = aParams->rgdispidNamedArgs == nullptr;
            for (UINT slot = 0; aParams->rgdispidNamedArgs != nullptr && slot < aParams->cNamedArgs; ++slot)
                record.NamedArgs.push_back(aParams->rgdispidNamedArgs[slot]);
        }
        record.ResultNull = aResult == nullptr;
        if (aResult != nullptr)
            record.ResultTypeOnEntry = aResult->vt;
        record.ExcepInfoNull = anExcepInfo == nullptr;
        if (anExcepInfo != nullptr)
            record.ExcepInfoZeroOnEntry = IsAllZero(*anExcepInfo);
        record.ArgErrNull = anArgErr == nullptr;
        return record;
    }

    static bool IsAllZero(const EXCEPINFO& anInfo)
    {
        const EXCEPINFO zero{};
        return anInfo.wCode == zero.wCode && anInfo.wReserved == zero.wReserved && anInfo.bstrSource == nullptr &&
               anInfo.bstrDescription == nullptr && anInfo.bstrHelpFile == nullptr && anInfo.dwHelpContext == 0 &&
               anInfo.pvReserved == nullptr && anInfo.pfnDeferredFillIn == nullptr && anInfo.scode == 0;
    }

    // A BSTR the caller owns (null for no text).
    static BSTR AsciiToBstr(const std::string& aText)
    {
        return quillmark::test::RawVariant::Text(aText).Release().bstrVal;
    }

    static void FillExcepInfo(EXCEPINFO& anInfo, const InvokeAnswer& anAnswer)
    {
        anInfo.wCode = anAnswer.ExceptionCode;
        anInfo.scode = anAnswer.ExceptionSCode;
        anInfo.bstrSource = AsciiToBstr(anAnswer.ExceptionSource);
        if (anAnswer.DefersDescription) {
            DeferredDescription() = anAnswer.ExceptionDescription;
            anInfo.pfnDeferredFillIn = &FillInDescription;
        } else {
            anInfo.bstrDescription = AsciiToBstr(anAnswer.ExceptionDescription);
        }
    }

    // What the deferred fill-in gives: one record's worth at a time, as a server keeps it.
    static std::string& DeferredDescription()
    {
        static std::string description;
        return description;
    }
    static HRESULT STDAPICALLTYPE FillInDescription(EXCEPINFO* anInfo)
    {
        anInfo->bstrDescription = AsciiToBstr(DeferredDescription());
        return S_OK;
    }

    InvokeAnswer NextAnswer(DISPID aDispId)
    {
        if (!FQueuedAnswers.empty()) {
            InvokeAnswer answer = std::move(FQueuedAnswers.front());
            FQueuedAnswers.pop_front();
            return answer;
        }
        const auto standing = FAnswersByDispId.find(aDispId);
        return standing != FAnswersByDispId.end() ? standing->second : FDefaultAnswer;
    }

    bool FOffersDispatch = true;
    InvokeAnswer FDefaultAnswer;
    std::map<DISPID, InvokeAnswer> FAnswersByDispId;
    std::deque<InvokeAnswer> FQueuedAnswers;
    std::vector<InvokeRecord> FCalls;
};

} // namespace quillmark::test
