/*
 * Writes a value of a chosen kind into a call's result. Each setter gets the VARIANT through
 * ReleaseAndGetAddressOf, then sets vt and, except for VT_NULL, the union field that goes with it;
 * the two must agree, because readers pick the field by vt.
 */
#include "Server/Com/ResultValue.h"

#include "Server/Com/WideText.h"

namespace wbs::com {

void SetNumber(quillmark::ole::UniqueVariant& aResult, double aNumber)
{
    VARIANT* value = aResult.ReleaseAndGetAddressOf();
    value->vt = VT_R8;
    value->dblVal = aNumber;
}

void SetLong(quillmark::ole::UniqueVariant& aResult, LONG aNumber)
{
    VARIANT* value = aResult.ReleaseAndGetAddressOf();
    value->vt = VT_I4;
    value->lVal = aNumber;
}

void SetBool(quillmark::ole::UniqueVariant& aResult, bool aFlag)
{
    VARIANT* value = aResult.ReleaseAndGetAddressOf();
    value->vt = VT_BOOL;
    value->boolVal = aFlag ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetText(quillmark::ole::UniqueVariant& aResult, std::string_view aUtf8)
{
    quillmark::ole::UniqueBstr text = NewBstr(aUtf8); // before the result is touched: a failure leaves it as it was
    VARIANT* value = aResult.ReleaseAndGetAddressOf();
    value->vt = VT_BSTR;
    // Release ends the wrapper's ownership, so the string belongs to the VARIANT and is not freed
    // when text goes out of scope.
    value->bstrVal = text.Release();
}

void SetNull(quillmark::ole::UniqueVariant& aResult) { aResult.ReleaseAndGetAddressOf()->vt = VT_NULL; }

void SetError(quillmark::ole::UniqueVariant& aResult, SCODE aCode)
{
    VARIANT* value = aResult.ReleaseAndGetAddressOf();
    value->vt = VT_ERROR;
    value->scode = aCode;
}

void SetObject(quillmark::ole::UniqueVariant& aResult, quillmark::ole::ComPtr<IDispatch> anObject)
{
    VARIANT* value = aResult.ReleaseAndGetAddressOf();
    value->vt = VT_DISPATCH;
    // Detach passes the reference on without releasing it; a null pointer still gives VT_DISPATCH,
    // with a null pdispVal.
    value->pdispVal = anObject.Detach();
}

} // namespace wbs::com
