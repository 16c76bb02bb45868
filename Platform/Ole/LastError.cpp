// The calling thread's last error, as GetLastError keeps it.
#include "Platform/Ole/ComBase.h"

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD dwErrCode) { tLastError = dwErrCode; }
