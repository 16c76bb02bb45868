#include "Server/Xlsx/SharedStringImport.h"

namespace wbs::xlsx {

SharedStringImport::~SharedStringImport()
{
    for (const TextId text : mIds)
        mTexts.DropUse(text); // a text no cell came to show is freed here
}

std::size_t SharedStringImport::append(std::string_view aText)
{
    mIds.reserve(mIds.size() + 1);
    mIds.push_back(mTexts.Append(aText));
    return mIds.size() - 1;
}

std::size_t SharedStringImport::add(std::string_view aText)
{
    mIds.reserve(mIds.size() + 1);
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
