#pragma once
// The shared string table of a workbook being written: each text of the workbook's pool once, in
// order of first use, built straight into its SST record (continued as needed) with the EXTSST
// seek index. The pool holds each text once already, so its id finds the table's index.

#include "Server/Xls/RecordWriter.h"
#include "Server/Xls/WriterSupport.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace wbs::xls {

class SharedStrings {
public:
    explicit SharedStrings(const TextPool& aPool) : mPool(aPool), mIndex(aPool.IdLimit(), kNotYet)
    {
        std::string counts(8, '\0'); // total and unique counts, known at the end
        mTable.AppendWhole(counts);
    }

    // The table's index of the pool's text; aWhere names the cell.
    template <typename Where>
    std::uint32_t Add(TextId aText, const Where& aWhere)
    {
        ++mTotal;
        std::uint32_t& index = mIndex.at(aText);
        if (index != kNotYet)
            return index;
        index = mUnique++;
        const std::string_view text = mPool.Text(aText);
        AppendText(text, aWhere);
        if (index % kStartStep == 0)
            mStarts.push_back(mLastStart);
        return index;
    }

    void Write(RecordWriter& aWriter)
    {
        mTable.PatchU32(0, mTotal);
        mTable.PatchU32(4, mUnique);
        const std::vector<std::size_t> positions = mTable.WriteTo(aWriter, rec::kSst);
        // EXTSST, a seek index for readers: where every perBucket-th string starts, in at most
        // 128 buckets of a multiple of 8 strings, as Excel writes it.
        const std::size_t unique = mUnique;
        const std::size_t perBucket =
            std::max<std::size_t>(kStartStep, ((unique + 127) / 128 + kStartStep - 1) / kStartStep * kStartStep);
        std::string ext;
        PutU16(ext, static_cast<std::uint16_t>(perBucket));
        for (std::size_t i = 0; i < mStarts.size(); i += perBucket / kStartStep) {
            const auto& [segment, offset] = mStarts[i];
            PutU32(ext, static_cast<std::uint32_t>(positions[segment] + 4 + offset));
            PutU16(ext, static_cast<std::uint16_t>(4 + offset));
            PutU16(ext, 0);
        }
        aWriter.Record(rec::kExtSst, ext);
    }

private:
    static constexpr std::size_t kStartStep = 8; // string starts kept: every 8th, the smallest bucket
    static constexpr std::uint32_t kNotYet = 0xFFFFFFFF;
    const TextPool& mPool;
    ContinuedRecord mTable;
    std::vector<std::uint32_t> mIndex; // by TextId: the table's index, or kNotYet
    std::uint32_t mUnique = 0;
    std::vector<std::pair<std::size_t, std::size_t>> mStarts;
    std::pair<std::size_t, std::size_t> mLastStart;
    std::uint32_t mTotal = 0;

    template <typename Where>
    void AppendText(std::string_view aText, const Where& aWhere)
    {
        const bool ascii =
            std::all_of(aText.begin(), aText.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            if (aText.size() > kMaxStringLength)
                Refuse("the text of " + aWhere() + " is longer than 32767 characters");
            mLastStart = mTable.AppendNarrowString(aText, 2);
        } else {
            std::u16string units = Utf16OrRefuse(aText, aWhere());
            if (units.size() > kMaxStringLength)
                Refuse("the text of " + aWhere() + " is longer than 32767 characters");
            mLastStart = mTable.AppendString(MakeFileString(std::move(units)), 2);
        }
    }
};

} // namespace wbs::xls
