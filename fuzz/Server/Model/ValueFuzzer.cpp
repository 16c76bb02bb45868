// Drives one application through raw IDispatch::Invoke with fuzzed values, formulas, widths,
// heights and font settings, reading each cell back. Every refusal must be an HRESULT; at the end
// every object must be gone (the module could unload).

#include "Platform/Ole/Ole.h"
#include "Server/Com/DispatchObject.h"
#include "Server/Model/ApplicationObject.h"
#include "Server/Com/ModuleLifetime.h"
#include "tests/Support/RawVariant.h"
#include "tests/Support/SourceOrderCall.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using quillmark::ole::ComPtr;
using quillmark::ole::UniqueVariant;
using quillmark::test::RawVariant;
using quillmark::test::SourceOrderCall;

// The members the fuzzer calls, as clients know them.
constexpr DISPID kValue = 6, kBold = 96, kColor = 99, kSize = 104, kText = 138, kFont = 146, kInterior = 129,
                 kItem = 170, kAdd = 181, kRange = 197, kAddress = 236, kCells = 238, kColumnWidth = 242, kRows = 258,
                 kFormula = 261, kRowHeight = 272, kQuit = 302, kSheets = 485, kWorkbooks = 572;

// Hands out the fuzz bytes front to back and gives zeros once they run out, so a step cut short by
// the end of the input still finishes. It keeps a pointer to the data, not a copy, so the buffer
// must outlive it.
class Input {
public:
    Input(const std::uint8_t* aData, std::size_t aSize) : mData(aData), mSize(aSize) {}
    bool Empty() const { return mAt >= mSize; }
    std::uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    // Takes eight bytes as the raw bit pattern, so NaN, infinities and denormals reach the server
    // as well as ordinary numbers.
    double Double()
    {
        double value = 0;
        std::uint8_t bytes[sizeof value] = {};
        for (auto& byte : bytes)
            byte = Byte();
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    LONG Long()
    {
        // Each byte is widened to unsigned before its shift, because a promoted int shifted by 24
        // could run into the sign bit. The final cast lets negative values through.
        return static_cast<LONG>(static_cast<std::uint32_t>(Byte()) | std::uint32_t{Byte()} << 8 |
                                 std::uint32_t{Byte()} << 16 | std::uint32_t{Byte()} << 24);
    }
    std::u16string Text()
    {
        // Gives 0 to 63 units, so a byte of 70 asks for 6. The text ends sooner if the input does.
        const std::size_t length = Byte() % 64;
        std::u16string text;
        for (std::size_t index = 0; index < length && !Empty(); ++index) {
            // The alphabet's size is taken less one below, which keeps its terminating NUL out of
            // the choice. A byte from 0xF0 up costs two more bytes for its unit.
            const std::uint8_t byte = Byte();
            // Mostly formula characters, now and then any UTF-16 unit (lone surrogates too).
            text.push_back(byte < 0xF0 ? static_cast<char16_t>(kAlphabet[byte % (sizeof kAlphabet - 1)])
                                       : static_cast<char16_t>(Byte() << 8 | Byte()));
        }
        return text;
    }

private:
    static constexpr char kAlphabet[] = "=+-*/^&%()<>,:;!$'\" .0123456789ABCEFZabcez#/?SUMIFLNAREV_\\Sheet1";
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mAt = 0;
};

// Every call to the server passes through here, so this is where answers are judged: a listed
// refusal goes back to the caller, while any other code, even S_FALSE, stops the run.
HRESULT Invoke(IDispatch* anObject, DISPID aMember, WORD aFlags, std::vector<VARIANT> anArgs, UniqueVariant& aResult)
{
    SourceOrderCall call(anArgs, aFlags);
    EXCEPINFO info{};
    UINT argErr = 0;
    const HRESULT answer = anObject->Invoke(aMember, IID_NULL, LOCALE_SYSTEM_DEFAULT, aFlags, call.Params(),
                                            aResult.ReleaseAndGetAddressOf(), &info, &argErr);
    // The caller owns the strings of an EXCEPINFO. It was zeroed above and SysFreeString accepts
    // null, so they are freed whether or not the call raised an exception.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    if (answer != S_OK && answer != DISP_E_EXCEPTION && answer != DISP_E_TYPEMISMATCH &&
        answer != DISP_E_BADPARAMCOUNT && answer != DISP_E_PARAMNOTOPTIONAL)
        std::abort(); // an answer no call here should get
    return answer;
}

// Moves the reference out of the variant without counting it again. The variant is then marked
// empty, or it would release the same object a second time.
ComPtr<IDispatch> ObjectOf(UniqueVariant& aResult)
{
    ComPtr<IDispatch> object;
    if (aResult->vt == VT_DISPATCH) {
        object.Attach(aResult->pdispVal);
        aResult->vt = VT_EMPTY;
    }
    return object;
}

// A refused call and a result that is not an object both come back as null.
ComPtr<IDispatch> Object(IDispatch* anObject, DISPID aMember, WORD aFlags, std::vector<VARIANT> anArgs = {})
{
    UniqueVariant result;
    Invoke(anObject, aMember, aFlags, std::move(anArgs), result);
    return ObjectOf(result);
}

// The first three bytes are always operation, row and column, and the operation then takes what it
// needs. Rows and columns stay within 1 to 8, so steps often meet the same cells and formulas find
// values to read.
void Step(Input& anInput, IDispatch* aSheet)
{
    const std::uint8_t operation = anInput.Byte();
    const LONG row = 1 + anInput.Byte() % 8;
    const LONG column = 1 + anInput.Byte() % 8;
    // The top bit swaps the single cell for a whole row and also counts in the operation number:
    // 0x83 is 131, so it writes a formula (131 % 10 = 1) to a row.
    const ComPtr<IDispatch> cell =
        (operation & 0x80) != 0
            ? Object(aSheet, kRows, DISPATCH_PROPERTYGET, {RawVariant::I4(row).Raw()})
            : Object(aSheet, kCells, DISPATCH_PROPERTYGET, {RawVariant::I4(row).Raw(), RawVariant::I4(column).Raw()});
    if (!cell)
        return;
    UniqueVariant result;
    switch (operation % 10) {
    case 0:
    case 1: {
        const std::u16string text = anInput.Text();
        UniqueVariant value;
        value->vt = VT_BSTR;
        // Allocated by length, so a zero unit inside the text does not cut it short. The argument
        // list gets a shallow copy, and the string still belongs to the variant here.
        value->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        Invoke(cell.Get(), operation % 10 == 0 ? kValue : kFormula, DISPATCH_PROPERTYPUT, {*value.Get()}, result);
        break;
    }
    case 2: Invoke(cell.Get(), kValue, DISPATCH_PROPERTYPUT, {RawVariant::R8(anInput.Double()).Raw()}, result); break;
    case 3:
        Invoke(cell.Get(), kColumnWidth, DISPATCH_PROPERTYPUT, {RawVariant::R8(anInput.Double()).Raw()}, result);
        break;
    case 4:
        Invoke(cell.Get(), kRowHeight, DISPATCH_PROPERTYPUT, {RawVariant::R8(anInput.Double()).Raw()}, result);
        break;
    case 5: {
        const ComPtr<IDispatch> font = Object(cell.Get(), kFont, DISPATCH_PROPERTYGET);
        // A second byte is read only when the first is not a multiple of 3: 6 picks kBold at once,
        // while 4 then 7 picks kColor.
        const DISPID member = anInput.Byte() % 3 == 0 ? kBold : anInput.Byte() % 2 == 0 ? kSize : kColor;
        if (font)
            Invoke(font.Get(), member, DISPATCH_PROPERTYPUT, {RawVariant::I4(anInput.Long()).Raw()}, result);
        break;
    }
    case 6: {
        const ComPtr<IDispatch> interior = Object(cell.Get(), kInterior, DISPATCH_PROPERTYGET);
        if (interior)
            Invoke(interior.Get(), kColor, DISPATCH_PROPERTYPUT, {RawVariant::I4(anInput.Long()).Raw()}, result);
        break;
    }
    case 7: {
        const std::u16string text = anInput.Text();
        UniqueVariant reference;
        reference->vt = VT_BSTR;
        reference->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        const ComPtr<IDispatch> range = Object(aSheet, kRange, DISPATCH_PROPERTYGET, {*reference.Get()});
        if (range)
            Invoke(range.Get(), kAddress, DISPATCH_PROPERTYGET, {}, result);
        break;
    }
    case 8: {
        // Any kind of VARIANT as a value: errors with any code, Booleans, currencies, dates.
        VARIANT value;
        VariantInit(&value);
        // None of these kinds holds a pointer, so arbitrary bits can fill the value and nothing
        // needs clearing afterwards. Adding a string or object kind would break that.
        const VARTYPE kinds[] = {VT_ERROR, VT_BOOL, VT_CY, VT_DATE, VT_I2, VT_UI1, VT_R4, VT_NULL, VT_EMPTY};
        value.vt = kinds[anInput.Byte() % (sizeof kinds / sizeof kinds[0])];
        // The low half goes through unsigned, or a negative one would spread its sign over the
        // high half.
        value.llVal = static_cast<LONGLONG>(anInput.Long()) << 32 | static_cast<std::uint32_t>(anInput.Long());
        if (value.vt == VT_BOOL)
            value.boolVal = static_cast<VARIANT_BOOL>(value.llVal);
        Invoke(cell.Get(), kValue, DISPATCH_PROPERTYPUT, {value}, result);
        break;
    }
    default: break;
    }
    // Runs after every operation, refused ones and the idle 9 included, so whatever state the step
    // left behind is read back.
    for (DISPID read : {kValue, kText, kFormula, kColumnWidth, kRowHeight})
        Invoke(cell.Get(), read, DISPATCH_PROPERTYGET, {}, result);
    const ComPtr<IDispatch> font = Object(cell.Get(), kFont, DISPATCH_PROPERTYGET);
    if (font)
        Invoke(font.Get(), kBold, DISPATCH_PROPERTYGET, {}, result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    {
        // A new application for each input keeps results independent of earlier inputs. The inner
        // block releases all these objects before the unload check below.
        const ComPtr<IDispatch> application = wbs::com::MakeObject<wbs::ApplicationObject>();
        const ComPtr<IDispatch> workbooks = Object(application.Get(), kWorkbooks, DISPATCH_PROPERTYGET);
        const ComPtr<IDispatch> workbook = Object(workbooks.Get(), kAdd, DISPATCH_METHOD);
        const ComPtr<IDispatch> sheets = Object(workbook.Get(), kSheets, DISPATCH_PROPERTYGET);
        const ComPtr<IDispatch> sheet = Object(sheets.Get(), kItem, DISPATCH_PROPERTYGET, {RawVariant::I4(1).Raw()});
        Input input(aData, aSize);
        // The cap of 64 steps bounds the time a long input can take.
        for (int steps = 0; steps < 64 && !input.Empty(); ++steps)
            Step(input, sheet.Get());
        UniqueVariant result;
        // Quit comes while the workbook and sheet are still held, so their last releases happen
        // after it.
        Invoke(application.Get(), kQuit, DISPATCH_METHOD, {}, result);
    }
    if (!wbs::com::CanUnload())
        std::abort(); // an object outlived every reference to it
    return 0;
}
