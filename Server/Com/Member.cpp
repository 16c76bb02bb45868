/*
 * Searches an object's member table by DISPID or by name, turns a parameter name into its
 * position, and picks the one access that Invoke's flags ask for. The searches are linear and the
 * first match wins, so table order settles duplicates. A returned pointer points into the caller's
 * table and lasts only as long as that does.
 */
#include "Server/Com/Member.h"

namespace wbs::com {
namespace {

char16_t LowerAscii(char16_t aCharacter) noexcept
{
    return aCharacter >= u'A' && aCharacter <= u'Z' ? static_cast<char16_t>(aCharacter - u'A' + u'a') : aCharacter;
}

bool NameMatches(std::string_view aMemberName, const OLECHAR* aName) noexcept
{
    std::size_t index = 0;
    for (; index < aMemberName.size(); ++index) {
        const char16_t expected = LowerAscii(static_cast<char16_t>(static_cast<unsigned char>(aMemberName[index])));
        // The terminator is tested before the letters, so a name shorter than the table's ends the
        // loop and nothing past its end is read.
        if (aName[index] == u'\0' || LowerAscii(aName[index]) != expected)
            return false;
    }
    return aName[index] == u'\0';
}

} // namespace

const Member* FindMember(MemberTable aTable, DISPID anId) noexcept
{
    for (const Member& member : aTable)
        if (member.id == anId)
            return &member;
    return nullptr;
}

const Member* FindMember(MemberTable aTable, const OLECHAR* aName) noexcept
{
    if (aName == nullptr)
        return nullptr;
    for (const Member& member : aTable)
        if (NameMatches(member.name, aName))
            return &member;
    return nullptr;
}

DISPID FindParameter(const Member& aMember, const OLECHAR* aName) noexcept
{
    if (aName == nullptr)
        return DISPID_UNKNOWN;
    for (std::size_t index = 0; index < aMember.parameters.size(); ++index)
        if (NameMatches(aMember.parameters[index], aName))
            return static_cast<DISPID>(index);
    return DISPID_UNKNOWN;
}

MemberAccess AccessFor(const Member& aMember, WORD aFlags) noexcept
{
    // A put bit decides alone: DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYGET on a read-only member
    // gives 0, not kGet.
    if ((aFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0)
        return (aMember.access & kPut) != 0 ? kPut : MemberAccess{};
    if ((aFlags & DISPATCH_METHOD) != 0 && (aMember.access & kMethod) != 0)
        return kMethod;
    // Late-bound callers ask for a property with DISPATCH_METHOD as well ("Cells(1, 1)").
    if ((aFlags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) != 0 && (aMember.access & kGet) != 0)
        return kGet;
    return MemberAccess{};
}

} // namespace wbs::com
