// A server module that cannot say whether it is in use: it exports DllGetClassObject (which
// offers no class) but no DllCanUnloadNow.
#include "Platform/Ole/Ole.h"

STDAPI DllGetClassObject(REFCLSID, REFIID, LPVOID* ppv)
{
    if (ppv != nullptr) {
        *ppv = nullptr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}
