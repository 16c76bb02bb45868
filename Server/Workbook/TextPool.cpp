/*
 * Keeps texts as ranges of one character buffer, each with a count of its uses. Intern looks for
 * an equal text through a hash index built on its first call, while Append adds without looking;
 * both end in NewEntry, which prefers a freed id. When DropUse takes the last use, the id is freed
 * at once, but the characters stay in the buffer until compaction pays off. Ids survive
 * compaction, offsets and views do not.
 */
#include "Server/Workbook/TextPool.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace wbs {
namespace {

// The two highest id values serve as marks; NewEntry refuses to let ids reach them. A search goes
// on past an erased slot but ends at an empty one.
constexpr TextId kEmptySlot = 0xFFFFFFFF;
constexpr TextId kErasedSlot = 0xFFFFFFFE;
// Freed characters are reclaimed once they outweigh the live ones and this many bytes.
constexpr std::size_t kCompactionThreshold = 1 << 20;

std::uint32_t HashOf(std::string_view aText)
{
    // Widened first: on a 32-bit system size_t has no upper half to fold in.
    const std::uint64_t hash = std::hash<std::string_view>{}(aText);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

} // namespace

TextId TextPool::Intern(std::string_view aText)
{
    if (!mIndexed)
        BuildIndex();
    const std::size_t slot = FindSlot(aText, HashOf(aText));
    if (mSlots[slot] != kEmptySlot) {
        AddUse(mSlots[slot]);
        return mSlots[slot];
    }
    const TextId text = NewEntry(aText, 1);
    // IndexInsert probes again instead of taking the slot found above, because a new id may also
    // go into an erased slot, which FindSlot passes over.
    IndexInsert(text);
    return text;
}

TextId TextPool::Append(std::string_view aText)
{
    if (aText.data() >= mBytes.data() && aText.data() < mBytes.data() + mBytes.size())
        return Append(std::string(aText)); // a view into the buffer would move with it
    const TextId text = NewEntry(aText, 1);
    // The index may then hold equal texts under different ids; Intern gives back the one its
    // probing meets first.
    if (mIndexed)
        IndexInsert(text);
    return text;
}

void TextPool::Reserve(std::size_t aTexts, std::size_t aBytes)
{
    mEntries.reserve(mEntries.size() + aTexts);
    mBytes.reserve(mBytes.size() + aBytes);
}

TextId TextPool::NewEntry(std::string_view aText, std::uint32_t aUses)
{
    // Offsets have 32 bits. Subtracting avoids an overflow in the sum, and the buffer's size
    // includes freed characters not reclaimed yet.
    if (aText.size() > std::numeric_limits<std::uint32_t>::max() - mBytes.size())
        throw std::length_error("the texts of a workbook are limited to 4 GiB");
    const Entry entry{static_cast<std::uint32_t>(mBytes.size()), static_cast<std::uint32_t>(aText.size()), aUses};
    mBytes.append(aText);
    ++mLiveCount;
    mLiveBytes += aText.size();
    if (!mFreedIds.empty()) {
        const TextId reused = mFreedIds.back();
        mFreedIds.pop_back();
        mEntries[reused] = entry;
        return reused;
    }
    if (mEntries.size() >= kErasedSlot)
        throw std::length_error("a workbook holds too many texts");
    mEntries.push_back(entry);
    // Keeps one hash per entry; IndexInsert writes the real one. A reused id already has its
    // place.
    if (mIndexed)
        mHashes.push_back(0);
    return static_cast<TextId>(mEntries.size() - 1);
}

void TextPool::RefuseUse(TextId aText) const
{
    // AddUse refuses both cases with one test, and they are told apart here. The count stops at
    // kFreed - 1, since one more would mark the text as freed.
    if (aText >= mEntries.size() || mEntries[aText].uses == kFreed)
        throw std::logic_error("a use of a text the pool does not hold");
    throw std::length_error("a text is used by too many cells");
}

void TextPool::DropUse(TextId aText)
{
    std::uint32_t& uses = mEntries.at(aText).uses;
    if (uses == kFreed || uses == 0)
        throw std::logic_error("a text dropped more often than used");
    if (--uses == 0) {
        Free(aText);
        CompactWhenWasteful();
    }
}

void TextPool::Free(TextId aText)
{
    if (mIndexed)
        IndexErase(aText);
    Entry& entry = mEntries[aText];
    mLiveBytes -= entry.length;
    --mLiveCount;
    entry = Entry{0, 0, kFreed};
    mFreedIds.push_back(aText);
}

void TextPool::CompactWhenWasteful()
{
    const std::size_t waste = mBytes.size() - mLiveBytes;
    // Both limits must be reached: with 3 MiB live, 2 MiB of waste stays, and at 3 MiB the buffer
    // is rewritten. A compaction thus never copies more than it reclaims.
    if (waste < kCompactionThreshold || waste < mLiveBytes)
        return;
    std::string compacted;
    compacted.reserve(mLiveBytes);
    for (Entry& entry : mEntries) {
        if (entry.uses == kFreed)
            continue;
        const std::uint32_t offset = static_cast<std::uint32_t>(compacted.size());
        compacted.append(mBytes, entry.offset, entry.length);
        entry.offset = offset;
    }
    mBytes = std::move(compacted);
}

std::string_view TextPool::Text(TextId aText) const
{
    const Entry& entry = mEntries.at(aText);
    if (entry.uses == kFreed)
        throw std::logic_error("a freed text is read");
    return std::string_view(mBytes).substr(entry.offset, entry.length);
}

bool TextPool::Holds(TextId aText) const { return aText < mEntries.size() && mEntries[aText].uses != kFreed; }

std::uint32_t TextPool::Uses(TextId aText) const { return Holds(aText) ? mEntries[aText].uses : 0; }

void TextPool::BuildIndex()
{
    mIndexed = true;
    mHashes.assign(mEntries.size(), 0);
    // At least twice as many slots as live texts, in a power of two so that a mask can replace the
    // remainder: 100 texts get 256 slots.
    std::size_t slots = 16;
    while (slots < 2 * mLiveCount)
        slots *= 2;
    Rehash(slots);
}

void TextPool::Rehash(std::size_t aSlots)
{
    mSlots.assign(aSlots, kEmptySlot);
    mSlotsTaken = 0;
    for (TextId text = 0; text < mEntries.size(); ++text) {
        if (mEntries[text].uses == kFreed)
            continue;
        mHashes[text] = HashOf(Text(text));
        mSlots[FreeSlot(mHashes[text])] = text;
        ++mSlotsTaken;
    }
}

// Linear probing from the hash, past erased slots.
std::size_t TextPool::FindSlot(std::string_view aText, std::uint32_t aHash) const
{
    const std::size_t mask = mSlots.size() - 1;
    // Only a match or an empty slot ends the loop, so the table must never fill up; IndexInsert
    // rehashes before more than three quarters are taken. Comparing hashes first spares most
    // comparisons of characters.
    for (std::size_t slot = aHash & mask;; slot = (slot + 1) & mask) {
        const TextId held = mSlots[slot];
        if (held == kEmptySlot || (held != kErasedSlot && mHashes[held] == aHash && Text(held) == aText))
            return slot;
    }
}

std::size_t TextPool::FreeSlot(std::uint32_t aHash) const
{
    const std::size_t mask = mSlots.size() - 1;
    std::size_t slot = aHash & mask;
    while (mSlots[slot] != kEmptySlot && mSlots[slot] != kErasedSlot)
        slot = (slot + 1) & mask;
    return slot;
}

void TextPool::IndexInsert(TextId aText)
{
    if ((mSlotsTaken + 1) * 4 > mSlots.size() * 3)
        Rehash(mLiveCount * 4 > mSlots.size() ? mSlots.size() * 2 : mSlots.size());
    mHashes[aText] = HashOf(Text(aText));
    const std::size_t slot = FreeSlot(mHashes[aText]);
    // An erased slot was still counted in mSlotsTaken, so filling it adds nothing.
    if (mSlots[slot] == kEmptySlot)
        ++mSlotsTaken;
    mSlots[slot] = aText;
}

void TextPool::IndexErase(TextId aText)
{
    const std::size_t mask = mSlots.size() - 1;
    // Looks for the id, not the text, as an equal text may sit there under another id. The slot is
    // marked erased rather than empty, or searches for texts placed further along the run would
    // stop short.
    for (std::size_t slot = mHashes[aText] & mask; mSlots[slot] != kEmptySlot; slot = (slot + 1) & mask)
        if (mSlots[slot] == aText) {
            mSlots[slot] = kErasedSlot;
            return;
        }
}

} // namespace wbs
