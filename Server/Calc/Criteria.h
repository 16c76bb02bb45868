#pragma once
// The criteria of COUNTIF, SUMIF and their kin: a value, or a text with a comparison in front
// (">=5", "<>a", "=", "") and the wildcards * and ? (~ escapes them) in texts compared for
// equality. Texts compare without regard to case; a number criterion matches numbers only.

#include "Server/Calc/CellAccess.h"

#include <string>

namespace wbs::calc {

class Criterion {
public:
    explicit Criterion(const CellValue& aCriterion);

    bool Matches(const CellView& aValue) const;
    bool MatchesEmpty() const { return Matches(std::monostate{}); }

private:
    enum class Comparison { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
    enum class Kind { Number, Text, Boolean, Error, Empty };

    bool Compare(int anOrder) const;

    Comparison mComparison = Comparison::Equal;
    Kind mKind = Kind::Empty;
    double mNumber = 0;
    std::u16string mText; // lower case
    bool mFlag = false;
    CellError mError = CellError::NA;
    bool mWildcards = false;
};

// Whether aText (lower case) matches aPattern (lower case) with * and ?, ~ escaping either.
bool WildcardMatch(std::u16string_view aText, std::u16string_view aPattern);

} // namespace wbs::calc
