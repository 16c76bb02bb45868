#pragma once
// Runs work that recurses deeply on a thread of its own with a stack of the size it needs, and
// waits for it: the caller's own stack (a default 8 MB, or less on a thread a client made) is
// not enough for every workbook libixion is given.

#include <cstddef>
#include <functional>

namespace wbs {

// Runs aWork on a new thread with a stack of at least aStackBytes and returns when it ends; an
// exception aWork throws is thrown again here. Throws std::system_error when no such thread can
// be made (the work has not run then).
void RunWithStack(std::size_t aStackBytes, const std::function<void()>& aWork);

} // namespace wbs
