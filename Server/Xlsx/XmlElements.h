#pragma once
// A small walk over an XML part with liborcus's SAX parser: each element's local name and
// attributes, and the text inside it, for the few parts the import filters do not report.

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace wbs::xlsx {

struct XmlElement {
    std::string_view name;                         // local name, without its namespace prefix
    std::map<std::string, std::string> attributes; // by local name
};

struct XmlVisitor {
    std::function<void(const XmlElement&)> start;
    std::function<void(std::string_view)> end; // the element's local name
    std::function<void(std::string_view)> text;
};

// Raises PackageError when the part is not well-formed XML.
void WalkXml(std::string_view aPart, const XmlVisitor& aVisitor);

} // namespace wbs::xlsx
