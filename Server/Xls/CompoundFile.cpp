/*
 * Wraps a workbook stream in a compound file and gets it back out. Writing plans all sector
 * numbers first, then appends header, stream, directory, FAT and DIFAT in that same order, so the
 * numbers stored in the header and the FAT match where the bytes land. Reading builds step on
 * step: the header gives the sector size, the FAT gives the chains, a chain gives the directory,
 * and the directory gives the stream's start and size. A stream stored in one run comes back as a
 * view into the caller's bytes, any other as a copy.
 */
#include "Server/Xls/CompoundFile.h"

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/FileError.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace wbs::xls {
namespace {

constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
// These four markers sit at the top of the 32-bit range, so one met where a sector number is
// expected fails the bounds checks of the reader instead of being followed.
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
constexpr std::size_t kHeaderSize = 512;
// The header's bytes from 76 on: (512 - 76) / 4 = 109 ids.
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr std::size_t kDirEntrySize = 128;
constexpr std::uint32_t kSmallStreamCutoff = 4096;
constexpr std::uint8_t kStreamType = 2;
constexpr std::uint8_t kRootType = 5;

[[noreturn]] void Damaged(const std::string& aDetail)
{
    throw FileError("the file is damaged or truncated: " + aDetail);
}

// ---- writing ---------------------------------------------------------------------------------

constexpr std::size_t kSectorSize = 512;
// 128 ids of 4 bytes. A DIFAT sector lists only 127, as its last slot links to the next DIFAT
// sector.
constexpr std::size_t kIdsPerSector = kSectorSize / 4;

// Appends exactly 128 bytes. The reader's fixed offsets (64 name length, 66 type, 68 and 72
// siblings, 76 child, 116 start, 120 size) follow from the order of the puts here. A name may have
// at most 31 characters, so that its terminator fits in the 64 bytes.
void PutDirectoryEntry(std::string& aOut, std::u16string_view aName, std::uint8_t aType, std::uint32_t aChild,
                       std::uint32_t aStart, std::uint32_t aSize)
{
    const std::size_t begin = aOut.size();
    for (const char16_t c : aName)
        PutU16(aOut, c);
    aOut.resize(begin + 64, '\0');
    // The length is in bytes and counts the terminator: "Root Entry" gives (10 + 1) * 2 = 22. An
    // unused entry has 0.
    PutU16(aOut, aName.empty() ? 0 : static_cast<std::uint16_t>((aName.size() + 1) * 2));
    PutU8(aOut, aType);
    PutU8(aOut, 1);         // black node: a tree of one node per level is a valid red-black tree
    PutU32(aOut, kNoEntry); // left sibling
    PutU32(aOut, kNoEntry); // right sibling
    PutU32(aOut, aChild);
    aOut.append(16 + 4 + 16, '\0'); // class id, state bits, creation and modification times
    PutU32(aOut, aStart);
    PutU32(aOut, aSize);
    PutU32(aOut, 0);
}

// Sector counts of a file to be written, the header not included. The 1 in Total() is the
// directory, whose four entries fill one sector (4 * 128 = 512).
struct Layout {
    std::size_t streamSectors = 0;
    std::size_t fatSectors = 0;
    std::size_t difatSectors = 0;
    std::size_t Total() const { return streamSectors + 1 + fatSectors + difatSectors; }
};

// For the smallest stream, 4096 bytes, 8 stream sectors and the directory make 9. No FAT sector
// covers 0 of them; one covers 128 against a new total of 10, so the loop ends there. It ends for
// larger streams too, since a further FAT sector adds 128 entries but at most two sectors to
// describe.
Layout PlanLayout(std::size_t aStreamSize)
{
    Layout layout;
    layout.streamSectors = (aStreamSize + kSectorSize - 1) / kSectorSize;
    // The FAT must describe its own sectors and the DIFAT sectors listing it: grow until it fits.
    for (;;) {
        // Rounds up to sectors of 127 ids: 110 FAT sectors leave 1 beyond the header, (1 + 126) /
        // 127 = 1; 237 leave 128, and 254 / 127 = 2.
        layout.difatSectors = layout.fatSectors > kHeaderDifatEntries
                                  ? (layout.fatSectors - kHeaderDifatEntries + kIdsPerSector - 2) / (kIdsPerSector - 1)
                                  : 0;
        if (layout.fatSectors * kIdsPerSector >= layout.Total())
            return layout;
        ++layout.fatSectors;
    }
}

} // namespace

std::string WriteWorkbookCompoundFile(std::initializer_list<std::string_view> aWorkbookStream)
{
    std::size_t streamSize = 0;
    for (const std::string_view piece : aWorkbookStream)
        streamSize += piece.size();
    // The directory records this raised size as well: a smaller one would send readers to small
    // sectors, which are not written here. It also means at least 8 stream sectors, so
    // streamSectors - 1 below cannot wrap around.
    streamSize = std::max<std::size_t>(streamSize, kSmallStreamCutoff);
    const Layout layout = PlanLayout(streamSize);
    const auto dirSector = static_cast<std::uint32_t>(layout.streamSectors);
    const auto firstFat = dirSector + 1;
    const auto firstDifat = static_cast<std::uint32_t>(firstFat + layout.fatSectors);

    // Entry n tells what follows sector n. Entries beyond the last sector of the file stay free.
    std::vector<std::uint32_t> fat(layout.fatSectors * kIdsPerSector, kFreeSector);
    // Each stream sector is followed by its neighbour, which is what lets ContiguousChain() return
    // the stream without a copy.
    for (std::uint32_t s = 0; s + 1 < layout.streamSectors; ++s)
        fat[s] = s + 1;
    fat[layout.streamSectors - 1] = kEndOfChain;
    fat[dirSector] = kEndOfChain;
    // FAT and DIFAT sectors are marked, not chained: readers find them through the header's list
    // and the DIFAT links.
    for (std::size_t i = 0; i < layout.fatSectors; ++i)
        fat[firstFat + i] = kFatSector;
    for (std::size_t i = 0; i < layout.difatSectors; ++i)
        fat[firstDifat + i] = kDifatSector;

    std::string out;
    out.reserve(kHeaderSize + layout.Total() * kSectorSize);
    out.append(kSignature);
    out.append(16, '\0'); // class id
    PutU16(out, 0x003E);  // minor version
    PutU16(out, 0x0003);  // major version 3: 512-byte sectors
    PutU16(out, 0xFFFE);  // byte order mark
    PutU16(out, 9);       // sector size 2^9
    PutU16(out, 6);       // small sector size 2^6
    out.append(6, '\0');
    PutU32(out, 0); // directory sectors (always 0 in version 3)
    PutU32(out, static_cast<std::uint32_t>(layout.fatSectors));
    PutU32(out, dirSector);
    PutU32(out, 0); // transaction signature
    PutU32(out, kSmallStreamCutoff);
    PutU32(out, kEndOfChain); // no small-sector allocation table
    PutU32(out, 0);
    PutU32(out, layout.difatSectors ? firstDifat : kEndOfChain);
    PutU32(out, static_cast<std::uint32_t>(layout.difatSectors));
    for (std::size_t i = 0; i < kHeaderDifatEntries; ++i)
        PutU32(out, i < layout.fatSectors ? static_cast<std::uint32_t>(firstFat + i) : kFreeSector);

    for (const std::string_view piece : aWorkbookStream)
        out.append(piece);
    // A stream of 5000 bytes takes 10 sectors, so 120 zeros bring it to 5120. Without them the
    // directory would not begin at dirSector.
    out.resize(kHeaderSize + layout.streamSectors * kSectorSize, '\0'); // the padding, and the last sector's rest

    // The root must be entry 0; its child 1 is the index of the Workbook entry put next. With no
    // small-sector stream it has no chain and size 0.
    PutDirectoryEntry(out, u"Root Entry", kRootType, 1, kEndOfChain, 0);
    PutDirectoryEntry(out, u"Workbook", kStreamType, kNoEntry, 0, static_cast<std::uint32_t>(streamSize));
    // Two blank entries fill up the directory sector, so that the FAT begins on a sector boundary
    // at firstFat.
    PutDirectoryEntry(out, u"", 0, kNoEntry, 0, 0);
    PutDirectoryEntry(out, u"", 0, kNoEntry, 0, 0);
    for (std::size_t i = 2; i < 4; ++i) { // unused entries carry no sibling links at all
        const std::size_t entry = out.size() - (4 - i) * kDirEntrySize;
        SetU32At(out, entry + 68, kNoEntry);
        SetU32At(out, entry + 72, kNoEntry);
        SetU32At(out, entry + 76, kNoEntry);
    }

    for (const std::uint32_t id : fat)
        PutU32(out, id);

    // Goes on after the 109 ids already in the header; the count runs on from one DIFAT sector to
    // the next.
    std::size_t listed = kHeaderDifatEntries;
    for (std::size_t d = 0; d < layout.difatSectors; ++d) {
        for (std::size_t i = 0; i + 1 < kIdsPerSector; ++i, ++listed)
            PutU32(out, listed < layout.fatSectors ? static_cast<std::uint32_t>(firstFat + listed) : kFreeSector);
        PutU32(out, d + 1 < layout.difatSectors ? static_cast<std::uint32_t>(firstDifat + d + 1) : kEndOfChain);
    }
    return out;
}

namespace {

// ---- reading ---------------------------------------------------------------------------------

class CompoundFileReader {
public:
    // Keeps a view only: the file's bytes must outlive the reader and any view that Stream()
    // returns.
    explicit CompoundFileReader(std::string_view aFile) : mFile(aFile) {}

    WorkbookStream Stream()
    {
        ReadHeader();
        ReadFat();
        // No size is passed for the directory, so its chain is followed to the end marker and
        // every sector in it must be whole.
        mDirectory = ReadChain(mFat, GetU32(mFile, 48), mSectorSize, std::nullopt, "directory");
        // Excel 5.0/95 names the stream "Book"; the records inside say which version they are.
        auto entry = FindRootChild(u"Workbook");
        if (!entry)
            entry = FindRootChild(u"Book");
        if (!entry)
            throw FileError("the file is a compound file without a Workbook stream, so not an Excel 97-2003 workbook");
        return StreamOf(*entry);
    }

private:
    std::string_view mFile;
    std::size_t mSectorSize = 512;
    std::uint32_t mSmallCutoff = kSmallStreamCutoff;
    std::vector<std::uint32_t> mFat;
    std::string mDirectory;

    // The header fills the first sector (512 bytes used of 4096 in version 4 files).
    std::size_t SectorCount() const
    {
        // Rounds up, so a last sector cut short still counts: 1212 bytes with 512-byte sectors
        // give (700 + 511) / 512 = 2.
        return mFile.size() <= mSectorSize ? 0 : (mFile.size() - mSectorSize + mSectorSize - 1) / mSectorSize;
    }

    std::string_view Sector(std::uint32_t aId, const char* aWhat) const
    {
        if (aId >= SectorCount())
            Damaged(std::string(aWhat) + " sector " + std::to_string(aId) + " lies beyond the end of the file");
        // Sector 0 comes after the header, hence the + 1. Only the file's last sector can come
        // back shorter than mSectorSize; callers that need a whole one check for it.
        const std::size_t offset = (std::size_t{aId} + 1) * mSectorSize;
        return mFile.substr(offset, std::min(mSectorSize, mFile.size() - offset));
    }

    void ReadHeader()
    {
        if (mFile.size() < kHeaderSize)
            Damaged("the compound file header is incomplete");
        if (GetU16(mFile, 28) != 0xFFFE)
            Damaged("the compound file header has no byte order mark");
        const std::uint16_t shift = GetU16(mFile, 30);
        if (shift != 9 && shift != 12)
            Damaged("the sector size 2^" + std::to_string(shift) + " is invalid");
        if (GetU16(mFile, 32) != 6)
            Damaged("the small sector size is invalid");
        // Set only after the shift has been checked, because SectorCount() and Sector() divide and
        // multiply by it. Until then the default of 512 holds.
        mSectorSize = std::size_t{1} << shift;
        mSmallCutoff = GetU32(mFile, 56);
    }

    // Sector ids of the FAT: 109 in the header, the rest in a chain of DIFAT sectors.
    std::vector<std::uint32_t> FatSectorIds() const
    {
        const std::uint32_t count = GetU32(mFile, 44);
        // A stated count above the number of sectors cannot be true; refusing it here also bounds
        // the list built below.
        if (count > SectorCount())
            Damaged("the FAT is larger than the file");
        std::vector<std::uint32_t> ids;
        for (std::size_t i = 0; i < kHeaderDifatEntries && ids.size() < count; ++i)
            ids.push_back(GetU32(mFile, 76 + 4 * i));
        std::uint32_t next = GetU32(mFile, 68);
        std::vector<bool> seen(SectorCount(), false);
        const std::size_t perSector = mSectorSize / 4;
        while (ids.size() < count) {
            if (next == kEndOfChain || next == kFreeSector)
                Damaged("the list of FAT sectors ends early");
            const std::string_view sector = Sector(next, "DIFAT");
            // Must come after Sector(), which raises for a number beyond the file: only then is
            // next a valid index into seen.
            if (seen[next])
                Damaged("the list of FAT sectors loops");
            seen[next] = true;
            if (sector.size() < mSectorSize)
                Damaged("a DIFAT sector is cut short");
            for (std::size_t i = 0; i + 1 < perSector && ids.size() < count; ++i)
                ids.push_back(GetU32(sector, 4 * i));
            // The last slot of the sector holds the link, which is why the loop above stops one id
            // early.
            next = GetU32(sector, mSectorSize - 4);
        }
        return ids;
    }

    // Appends the sectors in the order FatSectorIds() lists them, since an entry's position in
    // mFat is the number of the sector it describes.
    void ReadFat()
    {
        for (const std::uint32_t id : FatSectorIds()) {
            const std::string_view sector = Sector(id, "FAT");
            if (sector.size() < mSectorSize)
                Damaged("a FAT sector is cut short");
            for (std::size_t i = 0; i < mSectorSize; i += 4)
                mFat.push_back(GetU32(sector, i));
        }
    }

    // The bytes of a chain of sectors (ordinary or small), exactly aSize long when aSize is given.
    template <typename SectorFn>
    std::string FollowChain(const std::vector<std::uint32_t>& aTable, std::uint32_t aStart, std::size_t aUnit,
                            std::optional<std::size_t> aSize, const char* aWhat, SectorFn aSector) const
    {
        std::string out;
        // A damaged size may be far too large, so no more than the file's own length is reserved.
        if (aSize)
            out.reserve(std::min(*aSize, mFile.size()));
        std::uint32_t id = aStart;
        // A chain that meets a sector twice loops: reading on would repeat data silently.
        std::vector<bool> seen(aTable.size(), false);
        // With a size given, reading stops once enough bytes are in, even if the chain goes on; a
        // size of 0 reads nothing. Without one, only the end marker stops it.
        while (id != kEndOfChain && (!aSize || out.size() < *aSize)) {
            // Also catches the free, FAT and DIFAT markers, whose values exceed the table's size.
            if (id >= aTable.size())
                Damaged(std::string("the ") + aWhat + " chain points outside the allocation table");
            if (seen[id])
                Damaged(std::string("the ") + aWhat + " chain loops");
            seen[id] = true;
            const std::string_view data = aSector(id);
            // A short sector is accepted only as the last one needed, when its bytes still reach
            // the stated size: a file may end right after its data, without filling the sector.
            if (data.size() < aUnit && (!aSize || out.size() + data.size() < *aSize))
                Damaged(std::string("the ") + aWhat + " stream is cut short");
            out.append(data);
            id = aTable[id];
        }
        if (aSize) {
            if (out.size() < *aSize)
                Damaged(std::string("the ") + aWhat + " stream ends before its stated size");
            // Cuts off the rest of the last sector, which is not part of the stream.
            out.resize(*aSize);
        }
        return out;
    }

    std::string ReadChain(const std::vector<std::uint32_t>& aTable, std::uint32_t aStart, std::size_t aUnit,
                          std::optional<std::size_t> aSize, const char* aWhat) const
    {
        return FollowChain(aTable, aStart, aUnit, aSize, aWhat, [&](std::uint32_t aId) { return Sector(aId, aWhat); });
    }

    std::size_t EntryCount() const { return mDirectory.size() / kDirEntrySize; }

    std::string_view Entry(std::uint32_t aIndex) const
    {
        return std::string_view(mDirectory).substr(aIndex * kDirEntrySize, kDirEntrySize);
    }

    static std::u16string EntryName(std::string_view aEntry)
    {
        // The stated length is capped at the 64 bytes of the name field, so a wrong one cannot
        // read into the fields after it. "Workbook" is stored as 18 bytes, the last two being the
        // terminator stripped below.
        const std::size_t bytes = std::min<std::size_t>(GetU16(aEntry, 64), 64);
        std::u16string name;
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
            name.push_back(static_cast<char16_t>(GetU16(aEntry, i)));
        while (!name.empty() && name.back() == 0)
            name.pop_back();
        return name;
    }

    // Ignores the case of the letters a to z only, so "WORKBOOK" is found as well; other
    // characters must be equal.
    static bool SameName(std::u16string_view a, std::u16string_view b)
    {
        auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return upper(x) == upper(y); });
    }

    // The stream directly under the root with this name, searching the root's sibling tree.
    std::optional<std::uint32_t> FindRootChild(std::u16string_view aName) const
    {
        if (EntryCount() == 0 || GetU8(Entry(0), 66) != kRootType)
            Damaged("the directory has no root entry");
        // The walk visits the whole tree instead of descending by name order, so it finds the
        // stream even in a tree that is badly sorted. An entry reached twice means damage.
        std::vector<std::uint32_t> pending{GetU32(Entry(0), 76)};
        std::vector<bool> seen(EntryCount(), false);
        while (!pending.empty()) {
            const std::uint32_t index = pending.back();
            pending.pop_back();
            if (index == kNoEntry)
                continue;
            if (index >= EntryCount())
                Damaged("a directory entry points outside the directory");
            if (seen[index])
                Damaged("the directory tree loops");
            seen[index] = true;
            const std::string_view entry = Entry(index);
            if (GetU8(entry, 66) == kStreamType && SameName(EntryName(entry), aName))
                return index;
            // Only the siblings are followed, never an entry's own child at 76: a stream of the
            // same name inside a nested storage is not taken.
            pending.push_back(GetU32(entry, 68));
            pending.push_back(GetU32(entry, 72));
        }
        return std::nullopt;
    }

    WorkbookStream StreamOf(std::uint32_t aIndex) const
    {
        const std::string_view entry = Entry(aIndex);
        const std::uint32_t start = GetU32(entry, 116);
        const std::size_t size = GetU32(entry, 120); // version 3 files keep only 32 bits of the size
        if (size > mFile.size())
            Damaged("the Workbook stream is larger than the file");
        // The cutoff is the one from the file's header. Below it, the start is a small-sector
        // number and not an ordinary one, so this choice must come before any use of mFat.
        if (size < mSmallCutoff)
            return WorkbookStream(SmallStream(start, size));
        // No view is no failure: ReadChain() then gathers the pieces, or raises the error that
        // fits the damage.
        if (const auto view = ContiguousChain(start, size))
            return WorkbookStream(*view);
        return WorkbookStream(ReadChain(mFat, start, mSectorSize, size, "Workbook"));
    }

    // The chain's bytes as one piece of the file when each sector is followed by the next one.
    std::optional<std::string_view> ContiguousChain(std::uint32_t aStart, std::size_t aSize) const
    {
        const std::size_t sectors = (aSize + mSectorSize - 1) / mSectorSize;
        // The start is compared first, so the subtraction cannot wrap around; the last test keeps
        // the loop's index inside mFat.
        if (sectors == 0 || aStart >= mFat.size() || mFat.size() - aStart < sectors)
            return std::nullopt;
        // Checks the links between the sectors needed, so 4096 bytes in 512-byte sectors take 8
        // sectors and 7 links. What the last one links to does not matter.
        for (std::size_t i = 0; i + 1 < sectors; ++i)
            if (mFat[aStart + i] != aStart + i + 1)
                return std::nullopt;
        const std::size_t offset = (std::size_t{aStart} + 1) * mSectorSize;
        if (offset > mFile.size() || mFile.size() - offset < aSize)
            return std::nullopt;
        return mFile.substr(offset, aSize);
    }

    // A stream below the cutoff lives in 64-byte sectors inside the root entry's stream.
    std::string SmallStream(std::uint32_t aStart, std::size_t aSize) const
    {
        const std::string_view root = Entry(0);
        const std::size_t rootSize = GetU32(root, 120);
        if (rootSize > mFile.size())
            Damaged("the small-sector stream is larger than the file");
        // The root entry's start and size describe the stream that holds the small sectors, itself
        // chained through the ordinary FAT.
        const std::string container = ReadChain(mFat, GetU32(root, 116), mSectorSize, rootSize, "small-sector");
        const std::uint32_t count = GetU32(mFile, 64);
        if (count > SectorCount())
            Damaged("the small-sector table is larger than the file");
        // The table's size is given as a count of sectors. That count was checked against the file
        // above, so the product stays in proportion to the file.
        const std::string tableBytes =
            ReadChain(mFat, GetU32(mFile, 60), mSectorSize, count * mSectorSize, "small-sector table");
        std::vector<std::uint32_t> table;
        for (std::size_t i = 0; i + 3 < tableBytes.size(); i += 4)
            table.push_back(GetU32(tableBytes, i));
        constexpr std::size_t kSmallSector = 64;
        // Small sectors have no header before them: number 5 begins at byte 5 * 64 = 320 of the
        // container. The views point into the local container, which works because FollowChain()
        // copies each one before this method returns.
        return FollowChain(table, aStart, kSmallSector, aSize, "Workbook", [&](std::uint32_t aId) {
            const std::size_t offset = std::size_t{aId} * kSmallSector;
            if (offset >= container.size())
                Damaged("a small sector lies beyond the small-sector stream");
            return std::string_view(container).substr(offset, std::min(kSmallSector, container.size() - offset));
        });
    }
};

bool StartsWith(std::string_view aBytes, std::string_view aPrefix)
{
    // substr() shortens to what is there, so a file shorter than the prefix compares unequal
    // instead of raising an error.
    return aBytes.substr(0, aPrefix.size()) == aPrefix;
}

} // namespace

// Copies the bytes while the temporary WorkbookStream still exists, so the result depends neither
// on it nor on aFile.
std::string ReadWorkbookStream(std::string_view aFile) { return std::string(OpenWorkbookStream(aFile).Bytes()); }

WorkbookStream OpenWorkbookStream(std::string_view aFile)
{
    if (aFile.empty())
        throw FileError("the file is empty");
    // Tells apart common other kinds of file by their first bytes, so that the user learns what
    // the file is and not just that it was refused.
    if (!StartsWith(aFile, kSignature)) {
        if (StartsWith(aFile, std::string_view("PK\x03\x04", 4)))
            throw FileError("the file is a zip archive (such as an .xlsx workbook), not an Excel 97-2003 workbook");
        // The length is given because one of these prefixes contains a zero byte, at which a plain
        // literal would end.
        if (StartsWith(aFile, std::string_view("\x09\x08", 2)) || StartsWith(aFile, std::string_view("\x09\x04", 2)) ||
            StartsWith(aFile, std::string_view("\x09\x02", 2)) || StartsWith(aFile, std::string_view("\x09\x00", 2)))
            throw FileError(
                "the file is a workbook of an Excel version older than 97 (BIFF2 to BIFF5), which is not supported");
        throw FileError("the file is not an Excel 97-2003 workbook (it has no compound file signature)");
    }
    return CompoundFileReader(aFile).Stream();
}

} // namespace wbs::xls
