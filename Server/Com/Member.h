#pragma once
// The members an automation object answers: name, DISPID, how it may be called and the names of
// its parameters. Each object keeps them in one table, which GetIDsOfNames, Invoke and the
// object model's documentation all read.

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

// The most parameters a member takes (Workbooks.Open has fifteen).
inline constexpr std::size_t kMaxParameters = 32;

struct Member {
    std::string_view name;
    DISPID id;
    std::uint8_t access;
    // In source order. A named argument's DISPID is its parameter's position, as GetIDsOfNames
    // gives it; the first `required` parameters must be given, the others may be left out.
    std::span<const std::string_view> parameters = {};
    std::uint8_t required = 0;
};

using MemberTable = std::span<const Member>;

const Member* FindMember(MemberTable aTable, DISPID anId) noexcept;

// Case-insensitive in the ASCII letters, as GetIDsOfNames is for automation names.
const Member* FindMember(MemberTable aTable, const OLECHAR* aName) noexcept;

// The position of the parameter of that name (without regard to case), or DISPID_UNKNOWN.
DISPID FindParameter(const Member& aMember, const OLECHAR* aName) noexcept;

// What a call does with a member: which of its accesses the flags of Invoke ask for, or 0 when
// the member cannot be called that way.
MemberAccess AccessFor(const Member& aMember, WORD aFlags) noexcept;

} // namespace wbs::com
