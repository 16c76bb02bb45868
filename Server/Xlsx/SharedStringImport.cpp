#include "Server/Xlsx/SharedStringImport.h"

#include "Server/Xlsx/XmlText.h"

#include <algorithm>

namespace wbs::xlsx {

SharedStringImport::~SharedStringImport()
{
    for (const TextId text : mIds)
        mTexts.DropUse(text); // a text no cell came to show is freed here
}

// Room for one more id before the pool gives one, so that no id is lost with its use held. The
// list grows by doubling: room for exactly one more would copy all of it at every string.
void SharedStringImport::MakeRoom()
{
    if (mIds.size() == mIds.capacity())
        mIds.reserve(std::max<std::size_t>(64, mIds.capacity() * 2));
}

std::string_view SharedStringImport::Decoded(std::string_view aText)
{
    return mDecode ? DecodedXmlText(aText, mScratch) : aText;
}

std::size_t SharedStringImport::append(std::string_view aText)
{
    MakeRoom();
    mIds.push_back(mTexts.Append(Decoded(aText)));
    return mIds.size() - 1;
}

std::size_t SharedStringImport::add(std::string_view aText)
{
    MakeRoom();
    mIds.push_back(mTexts.Intern(Decoded(aText)));
    return mIds.size() - 1;
}

std::size_t SharedStringImport::commit_segments()
{
    MakeRoom();
    mIds.push_back(mTexts.Append(mSegments)); // the segments are decoded each
    mSegments.clear();
    return mIds.size() - 1;
}

} // namespace wbs::xlsx
