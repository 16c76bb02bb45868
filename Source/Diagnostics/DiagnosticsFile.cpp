#include "Source/Diagnostics/Diagnostics.h"

#include "Platform/Rtl/SafeFile.h"

namespace {

// Every line followed by CR LF, the bytes as they were logged.
std::string DiagnosticsText(const std::vector<std::string>& aLines)
{
    std::size_t size = 0;
    for (const std::string& line : aLines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : aLines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace

void SaveDiagnostics(const std::filesystem::path& aFileName)
{
    // Whole or not at all: an earlier file survives a failed save. The log is "created, or
    // truncated": where its folder lets no temporary file be made, it is written in place.
    quillmark::rtl::TWriteOptions options;
    options.TruncateInPlaceWithoutTemporary = true;
    quillmark::rtl::WriteWholeFile(aFileName, DiagnosticsText(DiagnosticsLines()), options);
}
