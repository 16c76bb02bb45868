#pragma once
// The members an automation object answers: name, DISPID and how it may be called.

#include "Platform/Ole/Ole.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace wbs::com {

enum MemberAccess : std::uint8_t {
    kGet = 1,    // a property read (DISPATCH_PROPERTYGET, or DISPATCH_METHOD with a result)
    kPut = 2,    // a property write (DISPATCH_PROPERTYPUT with the named DISPID_PROPERTYPUT)
    kMethod = 4, // a method (DISPATCH_METHOD)
};

struct Member {
    std::string_view name;
    DISPID id;
    std::uint8_t access;
};

using MemberTable = std::span<const Member>;

const Member* FindMember(MemberTable aTable, DISPID anId) noexcept;

// Case-insensitive in the ASCII letters, as GetIDsOfNames is for automation names.
const Member* FindMember(MemberTable aTable, const OLECHAR* aName) noexcept;

// What a call does with a member: which of its accesses the flags of Invoke ask for, or 0 when
// the member cannot be called that way.
MemberAccess AccessFor(const Member& aMember, WORD aFlags) noexcept;

} // namespace wbs::com
