#include "Server/Xlsx/SharedStringImport.h"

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

std::size_t SharedStringImport::append(std::string_view aText)
{
    MakeRoom();
    mIds.push_back(mTexts.Append(aText));
    return mIds.size() - 1;
}

std::size_t SharedStringImport::add(std::string_view aText)
{
    MakeRoom();
    mIds.push_back(mTexts.Intern(aText));
    return mIds.size() - 1;
}

std::size_t SharedStringImport::commit_segments()
{
    const std::size_t index = append(mSegments);
    mSegments.clear();
    return index;
}

} // namespace wbs::xlsx
