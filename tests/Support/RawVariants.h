#pragma once
// Plain VARIANT arguments for raw IDispatch::Invoke calls, as a client that binds no wrapper
// builds them (benchmarks and fuzz targets that drive the server directly).

#include "Platform/Ole/Ole.h"

namespace quillmark::test {

inline VARIANT Long(LONG aValue)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = aValue;
    return value;
}

inline VARIANT Number(double aValue)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = aValue;
    return value;
}

} // namespace quillmark::test
