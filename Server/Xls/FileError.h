#pragma once
// The one failure kind of the workbook file layer: a file that cannot be written or read.
// what() is a complete sentence for the user, naming the file (when there is one) and the reason.
// code() is the file system's reason when the file itself could not be written or read (the
// safe writer's and reader's codes), empty when the content is what the format refuses; callers
// that word their own messages build them from the code.

#include <stdexcept>
#include <string>
#include <system_error>

namespace wbs {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    FileError(std::error_code aCode, const std::string& aWhat) : std::runtime_error(aWhat), mCode(aCode) {}

    const std::error_code& code() const noexcept { return mCode; }

private:
    std::error_code mCode;
};

} // namespace wbs
