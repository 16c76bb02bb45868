// Math: sums, products, rounding, powers and logarithms, random numbers.

#include "Server/Calc/ArgumentRules.h"
#include "Server/Calc/ConditionalAggregates.h"
#include "Server/Calc/Criteria.h"
#include "Server/Calc/FunctionLibrary.h"
#include "Server/Calc/Grid.h"
#include "Server/Calc/NumberText.h"
#include "Server/Calc/Operators.h"

#include <cmath>
#include <numbers>
#include <random>

namespace wbs::calc {
namespace {

using Arguments = std::span<Operand>;

// Any error that ForEachNumber reports replaces the whole result, so a partial total is never
// returned.
Operand Sum(CallContext& aContext, Arguments anArguments)
{
    double total = 0;
    if (const auto error = ForEachNumber(aContext, anArguments, {}, [&](double aNumber) { total += aNumber; }))
        return CellValue{*error};
    return NumberResult(total);
}

Operand Product(CallContext& aContext, Arguments anArguments)
{
    double product = 1;
    // Tells an empty product from a real one: when no argument yields a number the result is 0,
    // not the starting value 1.
    bool any = false;
    if (const auto error = ForEachNumber(aContext, anArguments, {}, [&](double aNumber) {
            product *= aNumber;
            any = true;
        }))
        return CellValue{*error};
    return NumberResult(any ? product : 0);
}

// The number of a cell of a sum range: numbers only, errors stop the sum.
std::optional<CellError> AddCell(const CellValue& aValue, double& aTotal)
{
    // Texts, Booleans and empty cells match neither branch and leave the total unchanged, so only
    // an error gives a non-empty result.
    if (const double* number = std::get_if<double>(&aValue))
        aTotal += *number;
    else if (const CellError* error = std::get_if<CellError>(&aValue))
        return *error;
    return std::nullopt;
}

Operand SumIf(CallContext& aContext, Arguments anArguments)
{
    const auto range = Grid::Of(aContext, anArguments[0]);
    if (!range)
        return CellValue{CellError::Value};
    // Without a third argument the tested range is also the one summed.
    const auto summed = IsGiven(anArguments, 2) ? Grid::Of(aContext, anArguments[2]) : range;
    if (!summed)
        return CellValue{CellError::Value};
    // ForEachMatch reports positions inside the criteria range, so the sum grid is given the same
    // rows and columns and one row and column pair addresses both.
    const Grid sums = summed->Resized(range->Rows(), range->Columns());
    double total = 0;
    // The callback has no way to end the walk, so it keeps the first error found in a matching
    // cell and ignores later matches. An error from ForEachMatch itself is returned ahead of it.
    std::optional<CellError> error;
    // Repacks the first two arguments as one range and criterion pair, the layout SumIfs passes
    // with subspan(1).
    const Operand criteria[] = {anArguments[0], anArguments[1]};
    if (const auto bad = ForEachMatch(aContext, criteria, [&](std::uint32_t aRow, std::uint32_t aColumn) {
            if (!error)
                error = AddCell(sums.At(aRow, aColumn), total);
        }))
        return CellValue{*bad};
    return error ? Operand{CellValue{*error}} : Operand{NumberResult(total)};
}

Operand SumIfs(CallContext& aContext, Arguments anArguments)
{
    const auto sums = Grid::Of(aContext, anArguments[0]);
    if (!sums)
        return CellValue{CellError::Value};
    // Matched positions index the sum range directly, so the first criteria range must have
    // exactly its shape. Unlike SumIf, nothing is resized here: a 3x1 sum range with a 1x3
    // criteria range is #VALUE!.
    if (const auto first = Grid::Of(aContext, anArguments[1]);
        !first || first->Rows() != sums->Rows() || first->Columns() != sums->Columns())
        return CellValue{CellError::Value};
    double total = 0;
    std::optional<CellError> error;
    if (const auto bad = ForEachMatch(aContext, anArguments.subspan(1), [&](std::uint32_t aRow, std::uint32_t aColumn) {
            if (!error)
                error = AddCell(sums->At(aRow, aColumn), total);
        }))
        return CellValue{*bad};
    return error ? Operand{CellValue{*error}} : Operand{NumberResult(total)};
}

// SUMPRODUCT multiplies arrays of one size element by element; a non-number counts as 0.
Operand SumProduct(CallContext& aContext, Arguments anArguments)
{
    // Each argument is compared with the first as soon as it is converted, so a wrong shape ends
    // the call before any arithmetic. The later use of front() relies on the table's minimum of
    // one argument.
    std::vector<ArrayValue> arrays;
    for (const Operand& argument : anArguments) {
        arrays.push_back(aContext.AsArray(argument));
        if (arrays.back().rows != arrays.front().rows || arrays.back().columns != arrays.front().columns)
            return CellValue{CellError::Value};
    }
    double total = 0;
    for (std::size_t element = 0; element < arrays.front().values.size(); ++element) {
        double product = 1;
        for (const ArrayValue& array : arrays) {
            const CellValue& value = array.values[element];
            // The walk goes position by position and, within a position, from the first array to
            // the last; the first error met that way is the result.
            if (const CellError* error = std::get_if<CellError>(&value))
                return CellValue{*error};
            // A non-number turns the product into 0 but the loop goes on, so an error at the same
            // position in a later array is still found. For {2;3} and {4;"x"} the total is 2*4 +
            // 3*0 = 8.
            const double* number = std::get_if<double>(&value);
            product *= number ? *number : 0;
        }
        total += product;
    }
    return NumberResult(total);
}

// The mode is a template parameter so that each instance has the plain signature the function
// table needs.
template <Rounding kRounding>
Operand Round(CallContext& aContext, Arguments anArguments)
{
    double number = 0;
    double digits = 0;
    if (const auto error = NumberArgument(aContext, anArguments, 0, number))
        return CellValue{*error};
    if (const auto error = NumberArgument(aContext, anArguments, 1, digits))
        return CellValue{*error};
    // The digit count loses its fraction, so 2.9 becomes 2 and -1.5 becomes -1. Clamping comes
    // before the cast because converting a double outside the range of int is undefined; 400 lies
    // beyond the decimal exponents a double can have, so the limit changes no result.
    const int places = static_cast<int>(std::clamp(std::trunc(digits), -400.0, 400.0));
    return NumberResult(RoundDecimal(number, places, kRounding));
}

Operand Trunc(CallContext& aContext, Arguments anArguments)
{
    double number = 0;
    double digits = 0;
    if (const auto error = NumberArgument(aContext, anArguments, 0, number))
        return CellValue{*error};
    if (const auto error = NumberArgument(aContext, anArguments, 1, digits))
        return CellValue{*error};
    // Digits are cut and clamped as in Round, and the mode is fixed toward zero: at 0 digits, -2.7
    // gives -2 here while IntOf gives -3.
    return NumberResult(
        RoundDecimal(number, static_cast<int>(std::clamp(std::trunc(digits), -400.0, 400.0)), Rounding::TowardZero));
}

// A function of one number.
template <CellValue (*kCompute)(double)>
Operand OfOneNumber(CallContext& aContext, Arguments anArguments)
{
    double number = 0;
    if (const auto error = NumberArgument(aContext, anArguments, 0, number))
        return CellValue{*error};
    return kCompute(number);
}

// Taking 15 digits first removes binary noise that floor would turn into a whole unit:
// (0.1+0.7)*10 is stored as 7.999999999999999 and must give 8, not 7. Negative numbers go down, so
// -2.5 gives -3.
CellValue IntOf(double aNumber) { return NumberResult(std::floor(Significant15(aNumber))); }
CellValue AbsOf(double aNumber) { return NumberResult(std::fabs(aNumber)); }
CellValue SignOf(double aNumber) { return aNumber > 0 ? 1.0 : aNumber < 0 ? -1.0 : 0.0; }
CellValue SqrtOf(double aNumber) { return aNumber < 0 ? CellValue{CellError::Num} : NumberResult(std::sqrt(aNumber)); }
CellValue ExpOf(double aNumber) { return NumberResult(std::exp(aNumber)); }
CellValue LnOf(double aNumber) { return aNumber <= 0 ? CellValue{CellError::Num} : NumberResult(std::log(aNumber)); }
CellValue Log10Of(double aNumber)
{
    return aNumber <= 0 ? CellValue{CellError::Num} : NumberResult(std::log10(aNumber));
}

CellValue FactOf(double aNumber)
{
    if (aNumber < 0)
        return CellError::Num;
    // A fraction is dropped, so 4.7 counts as 4 and gives 24. For 0 and 1 the loop below does not
    // run and the result is 1.
    const double whole = std::floor(aNumber);
    // 170! is about 7.26E+306, the largest factorial a double can hold; 171! would overflow.
    if (whole > 170)
        return CellError::Num;
    double product = 1;
    for (double factor = 2; factor <= whole; ++factor)
        product *= factor;
    return product;
}

Operand Mod(CallContext& aContext, Arguments anArguments)
{
    double number = 0;
    double divisor = 0;
    if (const auto error = NumberArgument(aContext, anArguments, 0, number))
        return CellValue{*error};
    if (const auto error = NumberArgument(aContext, anArguments, 1, divisor))
        return CellValue{*error};
    if (divisor == 0)
        return CellValue{CellError::Div0};
    // The result has the divisor's sign: MOD(-3,2) is 1.
    const double rest = number - divisor * std::floor(number / divisor);
    // With a tiny number of the other sign, the subtraction can round up to the divisor itself:
    // for -1E-20 and 3 the floor is -1 and the rest becomes 3. A rest must stay below the divisor
    // in size, so that case is 0.
    return NumberResult(NumbersEqual(rest, divisor) ? 0.0 : rest);
}

Operand Power(CallContext& aContext, Arguments anArguments)
{
    double base = 0;
    double exponent = 0;
    if (const auto error = NumberArgument(aContext, anArguments, 0, base))
        return CellValue{*error};
    if (const auto error = NumberArgument(aContext, anArguments, 1, exponent))
        return CellValue{*error};
    // std::pow would give 1 for 0^0 and infinity for 0 to a negative power, so both are caught
    // first. Arithmetic in Operators.cpp holds the same two cases for the power operator; keep
    // them in step.
    if (base == 0 && exponent == 0)
        return CellValue{CellError::Num};
    if (base == 0 && exponent < 0)
        return CellValue{CellError::Div0};
    return NumberResult(std::pow(base, exponent));
}

Operand Log(CallContext& aContext, Arguments anArguments)
{
    double number = 0;
    double base = 10;
    if (const auto error = NumberArgument(aContext, anArguments, 0, number))
        return CellValue{*error};
    if (const auto error = NumberArgument(aContext, anArguments, 1, base, 10))
        return CellValue{*error};
    if (number <= 0 || base <= 0)
        return CellValue{CellError::Num};
    // The logarithm of 1 is 0 and would be the divisor below, hence #DIV/0!. For number 8 and base
    // 2 the quotient is 2.079 / 0.693 = 3.
    if (base == 1)
        return CellValue{CellError::Div0};
    return NumberResult(std::log(number) / std::log(base));
}

Operand Pi(CallContext&, Arguments) { return CellValue{std::numbers::pi}; }

// One generator serves both RAND and RANDBETWEEN. It is seeded at the first call and then keeps
// its state, so successive draws continue one sequence.
std::mt19937_64& Generator()
{
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

Operand Rand(CallContext&, Arguments)
{
    // The range is half-open: 0 can occur, 1 is excluded.
    return CellValue{std::uniform_real_distribution<double>(0.0, 1.0)(Generator())};
}

Operand RandBetween(CallContext& aContext, Arguments anArguments)
{
    double bottom = 0;
    double top = 0;
    if (const auto error = NumberArgument(aContext, anArguments, 0, bottom))
        return CellValue{*error};
    if (const auto error = NumberArgument(aContext, anArguments, 1, top))
        return CellValue{*error};
    // Bounds move inward to whole numbers: 1.2 and 3.8 allow 2 and 3, while 1.2 and 1.8 give low 2
    // above high 1 and so #NUM!.
    const double low = std::ceil(bottom);
    const double high = std::floor(top);
    // The limit 9e15 lies just under 2^53, so the width converts exactly to an integer and each
    // drawn offset converts exactly back to a double.
    if (low > high || !std::isfinite(low) || !std::isfinite(high) || high - low > 9e15)
        return CellValue{CellError::Num};
    // Both ends can be drawn: for 2 to 3 the span is 1, the offset is 0 or 1, and the result is 2
    // or 3.
    const auto span = static_cast<std::uint64_t>(high - low);
    return CellValue{low + static_cast<double>(std::uniform_int_distribution<std::uint64_t>(0, span)(Generator()))};
}

// CEILING and FLOOR round to a multiple of the significance, away from or toward zero; a
// significance of the other sign than the number is #NUM!.
template <bool kUp>
Operand ToMultiple(CallContext& aContext, Arguments anArguments)
{
    double number = 0;
    double significance = 0;
    if (const auto error = NumberArgument(aContext, anArguments, 0, number))
        return CellValue{*error};
    // The fallback significance follows the number's sign, so it passes the sign test below.
    if (const auto error = NumberArgument(aContext, anArguments, 1, significance, number < 0 ? -1 : 1))
        return CellValue{*error};
    // Tested before the significance, so a zero number gives 0 even in FLOOR with significance 0,
    // which is otherwise #DIV/0!.
    if (number == 0)
        return CellValue{0.0};
    if (significance == 0)
        return kUp ? CellValue{0.0} : CellValue{CellError::Div0};
    // Only a positive number with a negative significance stops here. A negative number with a
    // positive significance goes on: -2.5 and 2 have the quotient -1.25, so CEILING gives -2 and
    // FLOOR gives -4.
    if (number > 0 && significance < 0)
        return CellValue{CellError::Num};
    // Binary noise in the quotient would cost a whole step: 0.3/0.1 is 2.9999999999999996, which
    // floor would take to 2 instead of 3. When both signs are negative the quotient is positive,
    // so CEILING of -2.5 by -2 goes from 1.25 to 2 and gives -4.
    const double quotient = Significant15(number / significance);
    const double whole = kUp ? std::ceil(quotient) : std::floor(quotient);
    return NumberResult(whole * significance);
}

// Each row gives the name, the least and greatest argument count and the function; the trailing
// true marks the two random functions, whose value changes without any change of input. The
// functions index their required arguments without checking, so a minimum here must cover each
// index read unguarded.
constexpr FunctionSpec kMath[] = {
    {"SUM", 1, 255, Sum},
    {"SUMIF", 2, 3, SumIf},
    {"SUMIFS", 3, 255, SumIfs},
    {"SUMPRODUCT", 1, 255, SumProduct},
    {"PRODUCT", 1, 255, Product},
    {"ROUND", 2, 2, Round<Rounding::HalfAwayFromZero>},
    {"ROUNDUP", 2, 2, Round<Rounding::AwayFromZero>},
    {"ROUNDDOWN", 2, 2, Round<Rounding::TowardZero>},
    {"INT", 1, 1, OfOneNumber<IntOf>},
    {"TRUNC", 1, 2, Trunc},
    {"MOD", 2, 2, Mod},
    {"ABS", 1, 1, OfOneNumber<AbsOf>},
    {"SIGN", 1, 1, OfOneNumber<SignOf>},
    {"SQRT", 1, 1, OfOneNumber<SqrtOf>},
    {"POWER", 2, 2, Power},
    {"EXP", 1, 1, OfOneNumber<ExpOf>},
    {"LN", 1, 1, OfOneNumber<LnOf>},
    {"LOG", 1, 2, Log},
    {"LOG10", 1, 1, OfOneNumber<Log10Of>},
    {"PI", 0, 0, Pi},
    {"RAND", 0, 0, Rand, true},
    {"RANDBETWEEN", 2, 2, RandBetween, true},
    {"CEILING", 2, 2, ToMultiple<true>},
    {"FLOOR", 2, 2, ToMultiple<false>},
    {"FACT", 1, 1, OfOneNumber<FactOf>},
};

} // namespace

// The span views a constant array of static lifetime, so callers may keep it.
std::span<const FunctionSpec> MathFunctions() { return kMath; }

} // namespace wbs::calc
