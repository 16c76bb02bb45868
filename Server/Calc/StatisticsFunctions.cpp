// Statistics: averages, counts, extremes, spreads, ranks and correlation.

#include "Server/Calc/ArgumentRules.h"
#include "Server/Calc/Coercion.h"
#include "Server/Calc/ConditionalAggregates.h"
#include "Server/Calc/FunctionLibrary.h"
#include "Server/Calc/Grid.h"
#include "Server/Calc/Operators.h"

#include <algorithm>
#include <cmath>

namespace wbs::calc {
namespace {

using Arguments = std::span<Operand>;

// Sums and counts in one pass. An error from ForEachNumber replaces the result, and no numbers at
// all is #DIV/0!.
Operand Average(CallContext& aContext, Arguments anArguments)
{
    double total = 0;
    double count = 0;
    if (const auto error = ForEachNumber(aContext, anArguments, {}, [&](double aNumber) {
            total += aNumber;
            ++count;
        }))
        return CellValue{*error};
    return count == 0 ? CellValue{CellError::Div0} : NumberResult(total / count);
}

// COUNT counts numbers, and typed values that read as numbers; errors are not counted.
Operand Count(CallContext& aContext, Arguments anArguments)
{
    double count = 0;
    for (const Operand& argument : anArguments)
        ForEachValue(aContext, argument, [&](const CellView& aValue, bool aDirect) {
            // An error fits none of these tests, so it is passed over and never becomes the
            // result, unlike in Average.
            if (std::holds_alternative<double>(aValue))
                ++count;
            else if (aDirect && std::holds_alternative<bool>(aValue))
                ++count;
            else if (aDirect && std::holds_alternative<std::string_view>(aValue) &&
                     NumberFromText(std::get<std::string_view>(aValue)))
                ++count;
        });
    return CellValue{count};
}

Operand CountA(CallContext& aContext, Arguments anArguments)
{
    double count = 0;
    for (const Operand& argument : anArguments)
        ForEachValue(aContext, argument, [&](const CellView& aValue, bool aDirect) {
            // An argument left blank in the call holds no value, yet it counts. An empty cell does
            // not. Errors and empty texts do count, because they are values.
            if (!std::holds_alternative<std::monostate>(aValue) ||
                (aDirect && std::holds_alternative<MissingArgument>(argument)))
                ++count;
        });
    return CellValue{count};
}

// Takes the filled cells from the size of the area, so empty cells need no visit: 10 rows by 3
// columns with 4 filled cells give 26. Only a reference is accepted; an array is #VALUE!.
Operand CountBlank(CallContext& aContext, Arguments anArguments)
{
    const auto grid = Grid::Of(aContext, anArguments[0]);
    if (!grid || !grid->Reference())
        return CellValue{CellError::Value};
    double filled = 0;
    grid->VisitNonEmpty([&](std::uint32_t, std::uint32_t, const CellView& aValue) {
        const std::string_view* text = std::get_if<std::string_view>(&aValue);
        if (!text || !text->empty())
            ++filled; // a formula's "" counts as blank
    });
    return CellValue{double(grid->Rows()) * grid->Columns() - filled};
}

// Serves COUNTIF and COUNTIFS alike, since ForEachMatch receives the whole argument list as ranges
// and criteria.
Operand CountIf(CallContext& aContext, Arguments anArguments)
{
    double count = 0;
    if (const auto error = ForEachMatch(aContext, anArguments, [&](std::uint32_t, std::uint32_t) { ++count; }))
        return CellValue{*error};
    return CellValue{count};
}

// AVERAGEIF(range, criterion, [average range]) and AVERAGEIFS(average range, range, criterion...).
Operand AverageOfMatches(CallContext& aContext, const Grid& anAveraged, std::span<const Operand> aRangesAndCriteria)
{
    double total = 0;
    double count = 0;
    // Keeps the first error met in a matching cell and reports it after the walk, so an error from
    // ForEachMatch itself comes first. Errors in cells that do not match have no effect.
    std::optional<CellError> error;
    if (const auto bad = ForEachMatch(aContext, aRangesAndCriteria, [&](std::uint32_t aRow, std::uint32_t aColumn) {
            const CellValue value = anAveraged.At(aRow, aColumn);
            // Texts, logicals and empty cells among the matches add to neither the total nor the
            // count.
            if (const double* number = std::get_if<double>(&value)) {
                total += *number;
                ++count;
            } else if (const CellError* cellError = std::get_if<CellError>(&value); cellError && !error) {
                error = *cellError;
            }
        }))
        return CellValue{*bad};
    if (error)
        return CellValue{*error};
    return count == 0 ? CellValue{CellError::Div0} : NumberResult(total / count);
}

Operand AverageIf(CallContext& aContext, Arguments anArguments)
{
    const auto range = Grid::Of(aContext, anArguments[0]);
    // Without a third argument the tested range is averaged itself.
    const auto averaged = IsGiven(anArguments, 2) ? Grid::Of(aContext, anArguments[2]) : range;
    if (!range || !averaged)
        return CellValue{CellError::Value};
    const Operand criteria[] = {anArguments[0], anArguments[1]};
    // The averaged range takes the size of the tested one, so the row and column of a match can be
    // used in both.
    return AverageOfMatches(aContext, averaged->Resized(range->Rows(), range->Columns()), criteria);
}

Operand AverageIfs(CallContext& aContext, Arguments anArguments)
{
    const auto averaged = Grid::Of(aContext, anArguments[0]);
    const auto first = Grid::Of(aContext, anArguments[1]);
    // Only the first tested range is compared in size here. The other pairs go to ForEachMatch
    // unchecked by this function.
    if (!averaged || !first || first->Rows() != averaged->Rows() || first->Columns() != averaged->Columns())
        return CellValue{CellError::Value};
    // Skips the averaged range, which leaves the range and criterion pairs that ForEachMatch
    // takes.
    return AverageOfMatches(aContext, *averaged, anArguments.subspan(1));
}

template <bool kMaximum>
Operand Extreme(CallContext& aContext, Arguments anArguments)
{
    double extreme = 0;
    bool any = false;
    if (const auto error = ForEachNumber(aContext, anArguments, {}, [&](double aNumber) {
            // The first number is taken whatever its value. Compared with the starting 0, the
            // maximum of -3 and -5 would come out as 0.
            if (!any || (kMaximum ? aNumber > extreme : aNumber < extreme))
                extreme = aNumber;
            any = true;
        }))
        return CellValue{*error};
    return CellValue{extreme}; // no numbers at all: 0
}

Operand Median(CallContext& aContext, Arguments anArguments)
{
    std::vector<double> numbers;
    if (const auto error = CollectNumbers(aContext, anArguments, {}, numbers))
        return CellValue{*error};
    if (numbers.empty())
        return CellValue{CellError::Num};
    const std::size_t middle = numbers.size() / 2;
    // Puts the element at the middle where a full sort would, with nothing greater before it, at
    // less cost than sorting.
    std::ranges::nth_element(numbers, numbers.begin() + static_cast<std::ptrdiff_t>(middle));
    const double upper = numbers[middle];
    if (numbers.size() % 2 != 0)
        return CellValue{upper};
    // With an even count the lower middle value is the greatest of the front part. For 1, 9, 4, 6
    // the upper one is 6, the front part holds 1 and 4, and the median is 5.
    const double lower = *std::max_element(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(middle));
    return NumberResult((lower + upper) / 2);
}

// Variance of a sample (n - 1) or of a population (n), by the two-pass sum for accuracy.
template <bool kSample, bool kRoot>
Operand Spread(CallContext& aContext, Arguments anArguments)
{
    std::vector<double> numbers;
    if (const auto error = CollectNumbers(aContext, anArguments, {}, numbers))
        return CellValue{*error};
    // A sample divides by n - 1, so a single number would divide by zero. A population of one is
    // allowed and has a spread of 0.
    const std::size_t needed = kSample ? 2 : 1;
    if (numbers.size() < needed)
        return CellValue{CellError::Div0};
    double mean = 0;
    for (const double number : numbers)
        mean += number;
    mean /= static_cast<double>(numbers.size());
    // For 2, 4, 6 the mean is 4 and the squares add up to 8, so the sample variance is 8 / 2 = 4
    // and its root 2.
    double squares = 0;
    for (const double number : numbers)
        squares += (number - mean) * (number - mean);
    const double variance = squares / static_cast<double>(numbers.size() - (kSample ? 1 : 0));
    return NumberResult(kRoot ? std::sqrt(variance) : variance);
}

// LARGE and SMALL: the k-th of the numbers of a range or array, counted from 1.
template <bool kLargest>
Operand Kth(CallContext& aContext, Arguments anArguments)
{
    std::vector<double> numbers;
    const Operand values[] = {anArguments[0]};
    // A single value or a blank argument is read as a scalar first, so that its error is returned
    // before any numbers are collected.
    if (std::holds_alternative<CellValue>(anArguments[0]) || std::holds_alternative<MissingArgument>(anArguments[0])) {
        const CellValue single = aContext.Scalar(anArguments[0]);
        if (IsError(single))
            return single;
    }
    if (const auto error = CollectNumbers(aContext, values, {}, numbers))
        return CellValue{*error};
    double k = 0;
    if (const auto error = NumberArgument(aContext, anArguments, 1, k))
        return CellValue{*error};
    // A fractional k goes up to the next whole number, so 1.2 asks for the second and 0.3 for the
    // first. The range is checked after that, which keeps the position below inside the vector.
    k = std::ceil(k);
    if (numbers.empty() || k < 1 || k > static_cast<double>(numbers.size()))
        return CellValue{CellError::Num};
    // Equal numbers hold separate places: in 9, 9, 7 the second largest is 9 and the third 7.
    const auto position = numbers.begin() + static_cast<std::ptrdiff_t>(k - 1);
    if (kLargest)
        std::nth_element(numbers.begin(), position, numbers.end(), std::greater<>());
    else
        std::nth_element(numbers.begin(), position, numbers.end());
    return CellValue{*position};
}

// RANK(number, reference, [ascending]): 1 for the largest (or smallest), ties share the best rank.
Operand Rank(CallContext& aContext, Arguments anArguments)
{
    double number = 0;
    if (const auto error = NumberArgument(aContext, anArguments, 0, number))
        return CellValue{*error};
    // Only a reference can be ranked against; an array or a single value is #VALUE!.
    if (!std::holds_alternative<ReferenceValue>(anArguments[1]))
        return CellValue{CellError::Value};
    double order = 0;
    if (const auto error = NumberArgument(aContext, anArguments, 2, order))
        return CellValue{*error};
    // Counts the values that rank ahead of the number; the rank is one more than that.
    double before = 0;
    bool found = false;
    std::optional<CellError> error;
    const Operand reference[] = {anArguments[1]};
    ForEachValue(aContext, reference[0], [&](const CellView& aValue, bool) {
        if (const double* value = std::get_if<double>(&aValue)) {
            // Equality is tested first, so a tie adds nothing to the count. In 9, 7, 7, 5 both
            // sevens rank 2 and the 5 ranks 4.
            if (NumbersEqual(*value, number))
                found = true;
            else if (order == 0 ? *value > number : *value < number)
                ++before;
        } else if (const CellError* cellError = std::get_if<CellError>(&aValue); cellError && !error) {
            error = *cellError;
        }
    });
    // An error in the reference wins over a rank already found. A number that does not occur there
    // is #N/A.
    if (error)
        return CellValue{*error};
    return found ? CellValue{before + 1} : CellValue{CellError::NA};
}

// CORREL: pairs where both are numbers; arrays of different sizes are #N/A.
Operand Correl(CallContext& aContext, Arguments anArguments)
{
    const ArrayValue first = aContext.AsArray(anArguments[0]);
    const ArrayValue second = aContext.AsArray(anArguments[1]);
    // Compares the number of elements and not the shape, so a row of four pairs up with a column
    // of four in stored order.
    if (first.values.size() != second.values.size())
        return CellValue{CellError::NA};
    std::vector<std::pair<double, double>> pairs;
    for (std::size_t index = 0; index < first.values.size(); ++index) {
        // Errors are looked for before the pair is judged, so one is returned even when its
        // partner is a text.
        for (const CellValue* value : {&first.values[index], &second.values[index]})
            if (const CellError* error = std::get_if<CellError>(value))
                return CellValue{*error};
        const double* x = std::get_if<double>(&first.values[index]);
        const double* y = std::get_if<double>(&second.values[index]);
        if (x && y)
            pairs.emplace_back(*x, *y);
    }
    if (pairs.size() < 2)
        return CellValue{CellError::Div0};
    double meanX = 0;
    double meanY = 0;
    for (const auto& [x, y] : pairs) {
        meanX += x;
        meanY += y;
    }
    meanX /= static_cast<double>(pairs.size());
    meanY /= static_cast<double>(pairs.size());
    // For x = 1, 2, 3 and y = 2, 4, 6 the products add up to 4 and the squares to 2 and 8, so the
    // result is 4 / sqrt(16) = 1.
    double products = 0;
    double squaresX = 0;
    double squaresY = 0;
    for (const auto& [x, y] : pairs) {
        products += (x - meanX) * (y - meanY);
        squaresX += (x - meanX) * (x - meanX);
        squaresY += (y - meanY) * (y - meanY);
    }
    // A side whose values are all equal has no spread and would divide by zero.
    if (squaresX == 0 || squaresY == 0)
        return CellValue{CellError::Div0};
    return NumberResult(products / std::sqrt(squaresX * squaresY));
}

// Each row gives a name, the fewest and most arguments, and the function. The functions index
// their required arguments without a size check, so a minimum must not drop below what its
// function reads.
constexpr FunctionSpec kStatistics[] = {
    {"AVERAGE", 1, 255, Average},
    {"AVERAGEIF", 2, 3, AverageIf},
    {"AVERAGEIFS", 3, 255, AverageIfs},
    {"COUNT", 1, 255, Count},
    {"COUNTA", 1, 255, CountA},
    {"COUNTBLANK", 1, 1, CountBlank},
    {"COUNTIF", 2, 2, CountIf},
    {"COUNTIFS", 2, 254, CountIf},
    {"MIN", 1, 255, Extreme<false>},
    {"MAX", 1, 255, Extreme<true>},
    {"MEDIAN", 1, 255, Median},
    {"STDEV", 1, 255, Spread<true, true>},
    {"STDEVP", 1, 255, Spread<false, true>},
    {"VAR", 1, 255, Spread<true, false>},
    {"VARP", 1, 255, Spread<false, false>},
    {"LARGE", 2, 2, Kth<true>},
    {"SMALL", 2, 2, Kth<false>},
    {"RANK", 2, 3, Rank},
    {"CORREL", 2, 2, Correl},
};

} // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const FunctionSpec> StatisticsFunctions() { return kStatistics; }

} // namespace wbs::calc
