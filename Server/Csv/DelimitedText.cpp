#include "Server/Csv/DelimitedText.h"

#include <limits>
#include <string>

namespace wbs::csv {
namespace {

class Splitter {
public:
    Splitter(std::string_view aText, char aSeparator, const FieldVisitor& aVisit)
        : mText(aText), mSeparator(aSeparator), mVisit(aVisit)
    {}

    void Run()
    {
        while (mAt < mText.size()) {
            const std::string_view field = mText[mAt] == '"' ? QuotedField() : PlainField();
            if (!field.empty())
                mVisit(mRow, mColumn, field);
            if (!EndField())
                return;
        }
    }

private:
    bool IsLineEnd(char aCharacter) const { return aCharacter == '\r' || aCharacter == '\n'; }

    std::string_view PlainField()
    {
        const std::size_t start = mAt;
        while (mAt < mText.size() && mText[mAt] != mSeparator && !IsLineEnd(mText[mAt]))
            ++mAt;
        return mText.substr(start, mAt - start);
    }

    // The quoted part without its quotes, then whatever stands before the next separator. Only a
    // field with "" or text after its closing quote is copied; most are views of the text.
    std::string_view QuotedField()
    {
        ++mAt; // the opening quote
        const std::size_t start = mAt;
        mBuffer.clear();
        for (;;) {
            const std::size_t segment = mAt;
            const std::size_t quote = mText.find('"', segment);
            if (quote == std::string_view::npos) { // never closed: the rest of the text
                mAt = mText.size();
                if (segment == start)
                    return mText.substr(start);
                mBuffer.append(mText.substr(segment));
                return mBuffer;
            }
            if (quote + 1 < mText.size() && mText[quote + 1] == '"') {
                mBuffer.append(mText.substr(segment, quote + 1 - segment));
                mAt = quote + 2;
                continue;
            }
            mAt = quote + 1;
            const std::string_view rest = PlainField();
            if (segment == start && rest.empty())
                return mText.substr(start, quote - start);
            mBuffer.append(mText.substr(segment, quote - segment));
            mBuffer.append(rest);
            return mBuffer;
        }
    }

    // Steps over the separator or line end after a field; false at the end of the text.
    bool EndField()
    {
        if (mAt >= mText.size())
            return false;
        const char character = mText[mAt++];
        if (character == mSeparator) {
            if (mColumn == std::numeric_limits<std::uint32_t>::max())
                return false;
            ++mColumn;
            return true;
        }
        if (character == '\r' && mAt < mText.size() && mText[mAt] == '\n')
            ++mAt;
        if (mRow == std::numeric_limits<std::uint32_t>::max())
            return false;
        ++mRow;
        mColumn = 0;
        return true;
    }

    std::string_view mText;
    char mSeparator;
    const FieldVisitor& mVisit;
    std::size_t mAt = 0;
    std::uint32_t mRow = 0;
    std::uint32_t mColumn = 0;
    std::string mBuffer;
};

} // namespace

void SplitDelimitedText(std::string_view aText, char aSeparator, const FieldVisitor& aVisit)
{
    Splitter(aText, aSeparator, aVisit).Run();
}

} // namespace wbs::csv
