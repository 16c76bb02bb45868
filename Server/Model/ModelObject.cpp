/*
 * Decides whether an object still has something to stand for, and builds the related objects that
 * clients reach from it. A sheet is looked up by its id on each use, so a change of place does not
 * matter.
 */
#include "Server/Model/ModelObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Model/ApplicationObject.h"
#include "Server/Model/WorkbookObject.h"
#include "Server/Model/WorksheetObject.h"

namespace wbs {

bool ModelObject::IsDisconnected() const noexcept
{
    // An object without a workbook or sheet skips those tests, so only quitting disconnects it.
    return mApplication->HasQuit() || (mWorkbook && mWorkbook->Closed()) ||
           (mWorkbook && mSheet && !mWorkbook->IndexOf(*mSheet));
}

std::uint32_t ModelObject::SheetIndex() const
{
    const std::optional<std::uint32_t> index = mWorkbook && mSheet ? mWorkbook->IndexOf(*mSheet) : std::nullopt;
    if (!index)
        throw com::DispatchFault(RPC_E_DISCONNECTED);
    return *index;
}

void ModelObject::SetApplication(quillmark::ole::UniqueVariant& aResult) const
{
    com::SetObject(aResult, com::MakeObject<ApplicationObject>(mApplication));
}

void ModelObject::SetWorkbook(quillmark::ole::UniqueVariant& aResult) const
{
    com::SetObject(aResult, com::MakeObject<WorkbookObject>(mApplication, mWorkbook));
}

void ModelObject::SetWorksheet(quillmark::ole::UniqueVariant& aResult) const
{
    // Needs mSheet to be set; NamesObject, for one, tests it before calling.
    com::SetObject(aResult, com::MakeObject<WorksheetObject>(mApplication, mWorkbook, *mSheet));
}

} // namespace wbs
