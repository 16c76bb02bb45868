#pragma once
// Text pieces shared by the XML and JUnit reports.

#include <chrono>
#include <string>
#include <string_view>

enum class TXmlContext { Text, Attribute };

// aText escaped for XML: & < > " ' as entities; carriage return, and in attributes also tab and
// line feed, as character references (so they survive the parser's normalisation); every byte
// sequence that is not valid UTF-8, or is a character XML 1.0 forbids, as U+FFFD.
std::string EscapeXml(std::string_view aText, TXmlContext aContext = TXmlContext::Attribute);

// "YYYY-MM-DDTHH:MM:SS" in UTC.
std::string FormatUtcTimestamp(std::chrono::system_clock::time_point aTime);
