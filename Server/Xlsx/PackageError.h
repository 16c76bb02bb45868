#pragma once
// The failure of the package readers and writer (.xlsx, .ods): a file refused as a whole, or a
// workbook the format cannot hold. what() says why, without the file's name (the caller adds it).

#include <stdexcept>

namespace wbs::xlsx {

class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace wbs::xlsx
