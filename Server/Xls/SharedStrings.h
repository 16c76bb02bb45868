#pragma once
// The shared string table of a workbook being written: each text once, in order of first use,
// built straight into its SST record (continued as needed) with the EXTSST seek index.

#include "Server/Xls/RecordWriter.h"
#include "Server/Xls/WriterSupport.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wbs::xls {

class SharedStrings {
public:
    explicit SharedStrings(std::size_t aExpected) {
        FIndex.reserve(aExpected);
        std::string counts(8, '\0'); // total and unique counts, known at the end
        FTable.AppendWhole(counts);
    }

    // aText must outlive this table (the model's own strings do); aWhere names the cell.
    template <typename Where>
    std::uint32_t Add(std::string_view aText, const Where& aWhere) {
        ++FTotal;
        const auto [found, inserted] = FIndex.try_emplace(aText, static_cast<std::uint32_t>(FIndex.size()));
        if (!inserted) return found->second;
        const bool ascii = std::all_of(aText.begin(), aText.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        std::pair<std::size_t, std::size_t> start;
        if (ascii) {
            if (aText.size() > kMaxStringLength) Refuse("the text of " + aWhere() + " is longer than 32767 characters");
            start = FTable.AppendNarrowString(aText, 2);
        } else {
            std::u16string units = Utf16OrRefuse(aText, aWhere());
            if (units.size() > kMaxStringLength) Refuse("the text of " + aWhere() + " is longer than 32767 characters");
            start = FTable.AppendString(MakeFileString(std::move(units)), 2);
        }
        if (found->second % kStartStep == 0) FStarts.push_back(start);
        return found->second;
    }

    void Write(RecordWriter& aWriter) {
        FTable.PatchU32(0, FTotal);
        FTable.PatchU32(4, static_cast<std::uint32_t>(FIndex.size()));
        const std::vector<std::size_t> positions = FTable.WriteTo(aWriter, rec::kSst);
        // EXTSST, a seek index for readers: where every perBucket-th string starts, in at most
        // 128 buckets of a multiple of 8 strings, as Excel writes it.
        const std::size_t unique = FIndex.size();
        const std::size_t perBucket = std::max<std::size_t>(kStartStep, ((unique + 127) / 128 + kStartStep - 1) / kStartStep * kStartStep);
        std::string ext;
        PutU16(ext, static_cast<std::uint16_t>(perBucket));
        for (std::size_t i = 0; i < FStarts.size(); i += perBucket / kStartStep) {
            const auto& [segment, offset] = FStarts[i];
            PutU32(ext, static_cast<std::uint32_t>(positions[segment] + 4 + offset));
            PutU16(ext, static_cast<std::uint16_t>(4 + offset));
            PutU16(ext, 0);
        }
        aWriter.Record(rec::kExtSst, ext);
    }

private:
    static constexpr std::size_t kStartStep = 8; // string starts kept: every 8th, the smallest bucket
    ContinuedRecord FTable;
    std::unordered_map<std::string_view, std::uint32_t> FIndex;
    std::vector<std::pair<std::size_t, std::size_t>> FStarts;
    std::uint32_t FTotal = 0;
};

} // namespace wbs::xls
