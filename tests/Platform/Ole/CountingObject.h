// An IDispatch that counts its references and says when it is destroyed, for tests of who
// AddRefs and who Releases. It answers no member.
#pragma once

#include "Platform/Ole/Ole.h"
#include "tests/Support/TestComObject.h"

namespace quillmark::test {

class CountingObject final : public quillmark::test::TestDispatchObject {
public:
    // Starts with no reference held; tests take them explicitly.
    explicit CountingObject(bool& aDestroyed) : TestDispatchObject(0), FDestroyed(aDestroyed) { FDestroyed = false; }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    ~CountingObject() override { FDestroyed = true; }

    bool& FDestroyed;
};

} // namespace quillmark::test
