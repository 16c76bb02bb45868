#pragma once
// The compound file container (a FAT file system inside one file) around an .xls workbook stream.

#include <initializer_list>
#include <string>
#include <string_view>

namespace wbs::xls {

// A compound file holding one stream named "Workbook" with the given content. Content shorter
// than the small-stream cutoff (4096 bytes) is padded with zeros so that the stream lives in
// ordinary sectors; readers stop at the workbook's EOF record and never see the padding.
// The stream may be given in pieces, written one after the other.
std::string WriteWorkbookCompoundFile(std::initializer_list<std::string_view> aWorkbookStream);
inline std::string WriteWorkbookCompoundFile(std::string_view aWorkbookStream)
{
    return WriteWorkbookCompoundFile({aWorkbookStream});
}

// The content of the "Workbook" stream of a compound file, or of the "Book" stream of an Excel
// 5.0/95 file. Raises FileError for bytes that are no compound file, a damaged or truncated one
// (sector chains that leave the file, loop, or end early), and for a compound file without
// either stream.
std::string ReadWorkbookStream(std::string_view aFile);

// The same stream without a copy when its sectors follow one another in the file (as this
// layer writes them): Bytes() then points into aFile, which must outlive it.
class WorkbookStream {
public:
    explicit WorkbookStream(std::string aCopy) : mCopy(std::move(aCopy)) {}
    explicit WorkbookStream(std::string_view aInFile) : mInFile(aInFile), mIsView(true) {}
    std::string_view Bytes() const { return mIsView ? mInFile : std::string_view(mCopy); }

private:
    std::string mCopy;
    std::string_view mInFile;
    bool mIsView = false;
};
WorkbookStream OpenWorkbookStream(std::string_view aFile);

} // namespace wbs::xls
