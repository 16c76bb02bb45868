#pragma once
// Filling the result of a call with the kinds an automation server answers in.

#include "Platform/Ole/Ole.h"

#include <string_view>

namespace wbs::com {

void SetNumber(quillmark::ole::UniqueVariant& aResult, double aNumber);
void SetLong(quillmark::ole::UniqueVariant& aResult, LONG aNumber);
void SetBool(quillmark::ole::UniqueVariant& aResult, bool aFlag); // VT_BOOL, -1 for true
void SetText(quillmark::ole::UniqueVariant& aResult, std::string_view aUtf8);
void SetNull(quillmark::ole::UniqueVariant& aResult);
void SetError(quillmark::ole::UniqueVariant& aResult, SCODE aCode);
// Hands the reference over to the result.
void SetObject(quillmark::ole::UniqueVariant& aResult, quillmark::ole::ComPtr<IDispatch> anObject);

} // namespace wbs::com
