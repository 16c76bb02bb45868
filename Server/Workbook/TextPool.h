#pragma once
// The texts of a workbook's cells, each kept once and referenced by index, with a count of the
// cells that use it. A text no cell uses any more is freed and its index given to a later text,
// so the pool holds what the cells show, whatever was written before. A file's shared string
// table maps onto it index for index: a long text a thousand cells show is one copy.
//
// The characters live in one buffer, so a view given out by Text() stays valid only until the
// pool next changes (a new text may move the buffer, a freed one may compact it).

#include "Server/Workbook/StoredCell.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wbs {

class TextPool {
public:
    // The id of aText with one more use: the equal text already held, or a new one.
    TextId Intern(std::string_view aText);

    // For file readers: adds aText without looking for an equal one, with one use that the
    // reader holds while cells come to use it and drops at the end (freeing it if none did).
    // Texts appended to a pool that never freed one get the ids 0, 1, 2... in order, so a file's
    // string table keeps its indices.
    TextId Append(std::string_view aText);
    void Reserve(std::size_t aTexts, std::size_t aBytes);

    void AddUse(TextId aText)
    {
        if (aText >= mEntries.size() || mEntries[aText].uses >= kFreed - 1)
            return RefuseUse(aText);
        ++mEntries[aText].uses;
    }
    // The last use frees the text.
    void DropUse(TextId aText);

    std::string_view Text(TextId aText) const;
    bool Holds(TextId aText) const;
    std::uint32_t Uses(TextId aText) const;
    std::size_t Count() const { return mLiveCount; }
    std::size_t Bytes() const { return mLiveBytes; }          // characters of the texts held
    std::size_t BufferBytes() const { return mBytes.size(); } // the same with those not reclaimed yet
    // Every id lies below this: the size of a table indexed by TextId.
    TextId IdLimit() const { return static_cast<TextId>(mEntries.size()); }

private:
    struct Entry {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t uses = 0;
    };
    static constexpr std::uint32_t kFreed = 0xFFFFFFFF; // the uses of an entry whose text was freed

    TextId NewEntry(std::string_view aText, std::uint32_t aUses);
    [[noreturn]] void RefuseUse(TextId aText) const;
    void Free(TextId aText);
    void CompactWhenWasteful();
    void BuildIndex();
    void IndexInsert(TextId aText);
    void IndexErase(TextId aText);
    void Rehash(std::size_t aSlots);
    std::size_t FindSlot(std::string_view aText, std::uint32_t aHash) const; // its slot, or an empty one
    std::size_t FreeSlot(std::uint32_t aHash) const;                         // an empty or erased slot

    std::string mBytes;
    std::vector<Entry> mEntries;
    std::vector<TextId> mFreedIds;
    std::size_t mLiveCount = 0;
    std::size_t mLiveBytes = 0;

    // The index Intern looks texts up in, made at the first Intern (a file read needs none):
    // open addressing over ids, with the hash of every entry kept beside it.
    bool mIndexed = false;
    std::vector<std::uint32_t> mHashes;
    std::vector<TextId> mSlots;  // a power of two long; kEmptySlot, kErasedSlot or an id
    std::size_t mSlotsTaken = 0; // ids and erased marks
};

} // namespace wbs
