// What activation asks of the apartment bookkeeping.
#pragma once

namespace quillmark::ole::detail {

// True between the calling thread's first CoInitialize and its last CoUninitialize.
bool IsApartmentInitialised() noexcept;

} // namespace quillmark::ole::detail
