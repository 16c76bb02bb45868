// The application object: activation, its own properties, Quit, and the module's lifetime.

#include "tests/Server/ServerFixture.h"
#include "tests/Support/LoadedModule.h"

namespace wbs::test {
namespace {

using ApplicationTest = ServerTest;

// The module the tests' CoCreateInstance loaded, asked directly whether it could unload.
HRESULT ModuleCanUnloadNow()
{
    using Entry = HRESULT(STDAPICALLTYPE*)();
    // The entry point is looked up in the module at the prefix's path and called directly, so the
    // module gives its own answer and asking unloads nothing. S_OK means it could go, S_FALSE that
    // something still holds it. E_FAIL stands for an entry that was not found, which matches
    // neither of the answers the tests expect.
    const auto canUnload =
        quillmark::test::LoadedModuleEntry<Entry>(quillmark::test::ServerPrefix::ModulePath(), "DllCanUnloadNow");
    return canUnload != nullptr ? canUnload() : E_FAIL;
}

TEST_F(ApplicationTest, VisibleAndTheSettingsReadBackWhatWasWritten)
{
    EXPECT_EQ(Get(app.Get(), id::Visible).value->boolVal, VARIANT_FALSE);
    ASSERT_EQ(Put(app.Get(), id::Visible, Arg::Bool(true)).hr, S_OK);
    EXPECT_EQ(Get(app.Get(), id::Visible).value->boolVal, VARIANT_TRUE);

    const Answer path = Get(app.Get(), id::DefaultFilePath);
    ASSERT_EQ(path.value->vt, VT_BSTR);
    const std::string user = std::getenv("USER") != nullptr ? std::getenv("USER") : "";
    // Without USER in the environment there is no folder name to expect, so only the type of the
    // path is checked. With USER=ann it must read C:\Users\ann\Documents.
    if (!user.empty()) {
        EXPECT_EQ(Narrow(path.value->bstrVal), "C:\\Users\\" + user + "\\Documents");
    }
    EXPECT_EQ(Get(app.Get(), id::Name).value->vt, VT_BSTR);
}

TEST_F(ApplicationTest, EachActivationIsAnApplicationOfItsOwn)
{
    const ComPtr<IDispatch> other = CreateApplication();
    const ComPtr<IDispatch> otherBooks = GetObject(other.Get(), id::Workbooks);
    // The first application already has a workbook, as the count of 1 below confirms, so 0 here
    // shows that the two do not share a collection.
    EXPECT_EQ(LongOf(Get(otherBooks.Get(), id::Count)), 0);
    const ComPtr<IDispatch> first = CallObject(otherBooks.Get(), id::Add);
    // The name starts again at Book1 although the other application has a workbook open: numbering
    // belongs to the application, not to the module.
    EXPECT_EQ(Narrow(Get(first.Get(), id::Name).value->bstrVal), "Book1");
    EXPECT_EQ(LongOf(Get(workbooks.Get(), id::Count)), 1);
    ASSERT_EQ(Call(other.Get(), id::Quit).hr, S_OK);
    EXPECT_EQ(Get(workbooks.Get(), id::Count).hr, S_OK) << "quitting one application leaves the other running";
}

TEST_F(ApplicationTest, AfterQuitEveryObjectOfTheApplicationIsDisconnected)
{
    // These objects must be fetched before Quit, because afterwards the application refuses the
    // calls that would hand them out.
    const ComPtr<IDispatch> sheets = GetObject(workbook.Get(), id::Sheets);
    const ComPtr<IDispatch> cell = Cell(1, 1);
    const ComPtr<IDispatch> font = GetObject(cell.Get(), id::Font);
    const ComPtr<IDispatch> interior = GetObject(cell.Get(), id::Interior);
    ASSERT_EQ(Put(cell.Get(), id::Value, Arg::I4(5)).hr, S_OK);

    ASSERT_EQ(Call(app.Get(), id::Quit).hr, S_OK);

    const struct {
        IDispatch* object;
        DISPID member;
    } calls[] = {{app.Get(), id::Visible},  {workbooks.Get(), id::Count}, {workbook.Get(), id::Name},
                 {sheets.Get(), id::Count}, {sheet.Get(), id::Name},      {cell.Get(), id::Value},
                 {font.Get(), id::Bold},    {interior.Get(), id::Color}};
    for (const auto& call : calls) {
        EXPECT_EQ(Get(call.object, call.member).hr, RPC_E_DISCONNECTED) << "member " << call.member;
        // Looking up a name must fail as Invoke does. The expected answer is the disconnection,
        // not DISP_E_UNKNOWNNAME, whichever object is asked.
        LPOLESTR name = const_cast<LPOLESTR>(OLESTR("Name"));
        DISPID found = 0;
        EXPECT_EQ(call.object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_SYSTEM_DEFAULT, &found), RPC_E_DISCONNECTED);
    }
    EXPECT_EQ(Call(app.Get(), id::Quit).hr, RPC_E_DISCONNECTED);
}

TEST_F(ApplicationTest, TheModuleCanUnloadExactlyWhenNothingOfItIsAlive)
{
    // The cell is a temporary released at the end of this statement, so from here on the test
    // holds only the font.
    ComPtr<IDispatch> font = GetObject(Cell(1, 1).Get(), id::Font);
    EXPECT_EQ(ModuleCanUnloadNow(), S_FALSE);
    ASSERT_EQ(Call(app.Get(), id::Quit).hr, S_OK);
    // The fixture's own references have to go first. With one of them left, the S_FALSE below
    // would say nothing about the font.
    sheet = nullptr;
    workbook = nullptr;
    workbooks = nullptr;
    app = nullptr;
    // Quit disconnects the font but does not free it. Its Release still runs code in the module,
    // so the module must stay loaded until then.
    EXPECT_EQ(ModuleCanUnloadNow(), S_FALSE) << "the font is still held";
    font = nullptr;
    EXPECT_EQ(ModuleCanUnloadNow(), S_OK);
}

TEST_F(ApplicationTest, AServerLockKeepsTheModule)
{
    CLSID classId{};
    ASSERT_EQ(CLSIDFromProgID(OLESTR("Excel.Application"), &classId), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(classId, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    // The factory and the fixture's objects are all released, so the lock is the only thing left
    // that can keep the module.
    factory = nullptr;
    sheet = nullptr;
    workbook = nullptr;
    workbooks = nullptr;
    app = nullptr;
    EXPECT_EQ(ModuleCanUnloadNow(), S_FALSE);
    // The lock outlives the factory it was taken through: a class object fetched anew can undo it,
    // so the count belongs to the module.
    ASSERT_EQ(CoGetClassObject(classId, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    factory = nullptr;
    EXPECT_EQ(ModuleCanUnloadNow(), S_OK);
}

TEST_F(ApplicationTest, TheClassObjectRefusesAggregationAndUnknownInterfaces)
{
    CLSID classId{};
    ASSERT_EQ(CLSIDFromProgID(OLESTR("excel.application"), &classId), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(classId, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.ReleaseAndGetVoidAddressOf()),
              S_OK);
    // A pointer that is not null to begin with, so the checks for nullptr prove that a refused
    // CreateInstance cleared it.
    void* object = reinterpret_cast<void*>(1);
    // IUnknown is the one interface COM lets an aggregating caller ask for, so this refusal
    // concerns the outer object and not the interface.
    EXPECT_EQ(factory->CreateInstance(app.Get(), IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

} // namespace
} // namespace wbs::test
