/*
 * Gathers the member tables that the object classes hand out through their static MemberList and
 * renders them as Markdown text. ObjectModel builds the list and returns a view of it;
 * ObjectModelTable walks that view and writes one row per member, with two helpers filling the
 * cells for the kind of call and the parameters. No object instance is needed for either.
 */
#include "Server/Model/ObjectModel.h"

#include "Server/Model/ApplicationObject.h"
#include "Server/Model/BordersObject.h"
#include "Server/Model/CommentsObject.h"
#include "Server/Model/FontObject.h"
#include "Server/Model/InteriorObject.h"
#include "Server/Model/NamesObject.h"
#include "Server/Model/RangeObject.h"
#include "Server/Model/SheetsObject.h"
#include "Server/Model/WorkbookObject.h"
#include "Server/Model/WorkbooksObject.h"
#include "Server/Model/WorksheetObject.h"

#include <array>

namespace wbs {
namespace {

// The mask may carry several bits, so the words are joined: kGet | kPut gives "get, put".
std::string Access(const com::Member& aMember)
{
    std::string access;
    const auto add = [&access](std::string_view aWord) { access += (access.empty() ? "" : ", ") + std::string(aWord); };
    if ((aMember.access & com::kGet) != 0)
        add("get");
    if ((aMember.access & com::kPut) != 0)
        add("put");
    if ((aMember.access & com::kMethod) != 0)
        add("method");
    return access;
}

// Brackets go by position: everything from index aMember.required on is optional, so required
// parameters have to come first in a member's list.
std::string Parameters(const com::Member& aMember)
{
    std::string parameters;
    for (std::size_t index = 0; index < aMember.parameters.size(); ++index) {
        const std::string name(aMember.parameters[index]);
        parameters += (index > 0 ? ", " : "") + (index < aMember.required ? name : "[" + name + "]");
    }
    return parameters;
}

} // namespace

std::span<const ObjectClass> ObjectModel()
{
    // The function returns a span, which owns nothing, so the array must outlive the call; being
    // static, it is built once, on the first call.
    static const std::array classes = {
        ObjectClass{"Application", ApplicationObject::MemberList()},
        ObjectClass{"Workbooks", WorkbooksObject::MemberList()},
        ObjectClass{"Workbook", WorkbookObject::MemberList()},
        ObjectClass{"Sheets, Worksheets", SheetsObject::MemberList()},
        ObjectClass{"Worksheet", WorksheetObject::MemberList()},
        ObjectClass{"Range", RangeObject::MemberList()},
        ObjectClass{"Font", FontObject::MemberList()},
        ObjectClass{"Interior", InteriorObject::MemberList()},
        ObjectClass{"Borders", BordersObject::MemberList()},
        ObjectClass{"Border", BorderObject::MemberList()},
        ObjectClass{"Comments", CommentsObject::MemberList()},
        ObjectClass{"Comment", CommentObject::MemberList()},
        ObjectClass{"Names", NamesObject::MemberList()},
        ObjectClass{"Name", NameObject::MemberList()},
    };
    return classes;
}

std::string ObjectModelTable()
{
    std::string table = "| object | member | DISPID | call | parameters |\n|---|---|---|---|---|\n";
    for (const ObjectClass& objectClass : ObjectModel()) {
        // Only a class's first row carries its name; the rows after it leave that cell empty.
        bool first = true;
        for (const com::Member& member : objectClass.members) {
            table += "| " + std::string(first ? objectClass.name : "") + " | " + std::string(member.name) + " | " +
                     std::to_string(member.id) + " | " + Access(member) + " | " + Parameters(member) + " |\n";
            first = false;
        }
    }
    return table;
}

} // namespace wbs
