#pragma once
// The one failure kind of the workbook file layer: a file that cannot be written or read.
// what() is a complete sentence for the user, naming the file (when there is one) and the reason.

#include <stdexcept>
#include <string>

namespace wbs {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace wbs
