#pragma once
// What an .xlsx or .ods package may unpack to, checked on the sizes its zip directory declares
// before liborcus sees the bytes (ZipDirectory). liborcus allocates an entry's declared
// compressed and uncompressed sizes at once, before reading a byte of it, and reads each part
// whole: unchecked, a file of a few kilobytes declaring gigabytes makes the server allocate them.
//
//   limit                                  reader
//   an entry: 512 MiB unpacked             refuses the package
//   all entries: 64 MiB and 64 times the   refuses the package
//     file's size unpacked, 1 GiB at most
//   an entry past 1 MiB: 256 times its     refuses the package (a zip bomb: honest sheets deflate
//     compressed size unpacked             8 to 16 times, even a sheet of one value repeated)
//
// The budget of all entries grows with the file, as the .xls reader's (Xls/SheetCensus.h): a
// small file can unpack to little, a large workbook to four times what the most repetitive honest
// sheet needs.

#include <cstdint>

namespace wbs::xlsx {

constexpr std::uint64_t kMaxEntrySize = std::uint64_t{512} << 20;
constexpr std::uint64_t kMaxPackageSize = std::uint64_t{1} << 30;
constexpr std::uint64_t kPackageBudgetBase = std::uint64_t{64} << 20;
constexpr std::uint64_t kPackageBudgetPerFileByte = 64;
constexpr std::uint64_t kMaxInflationRatio = 256;
constexpr std::uint64_t kInflationRatioFrom = std::uint64_t{1} << 20; // smaller entries may have any ratio

// What all entries of a package of aFileSize bytes may unpack to.
constexpr std::uint64_t UnpackBudget(std::uint64_t aFileSize)
{
    return aFileSize < (kMaxPackageSize - kPackageBudgetBase) / kPackageBudgetPerFileByte
               ? kPackageBudgetBase + kPackageBudgetPerFileByte * aFileSize
               : kMaxPackageSize;
}

} // namespace wbs::xlsx
