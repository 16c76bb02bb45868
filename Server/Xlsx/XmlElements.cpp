/*
 * Turns liborcus's SAX events into calls on the visitor's callbacks, gathering each element's
 * attributes until its start is reported and raising malformed XML as PackageError.
 */
#include "Server/Xlsx/XmlElements.h"

#include "Server/Xlsx/PackageError.h"

#include <orcus/sax_parser.hpp>

namespace wbs::xlsx {
namespace {

std::string_view LocalName(std::string_view aName)
{
    // "r:id" gives "id"; a name without a prefix is returned whole.
    const auto colon = aName.rfind(':');
    return colon == std::string_view::npos ? aName : aName.substr(colon + 1);
}

// liborcus reports an element's attributes before the element itself.
class Handler : public orcus::sax_handler {
public:
    explicit Handler(const XmlVisitor& aVisitor) : mVisitor(aVisitor) {}

    void attribute(const orcus::sax::parser_attribute& anAttribute)
    {
        // Copied, since the parser may hold a decoded value only in a temporary buffer. Attributes
        // differing only by prefix share a key, and the later one wins.
        mElement.attributes[std::string(LocalName(anAttribute.name))] = std::string(anAttribute.value);
    }
    void attribute(std::string_view, std::string_view) {}
    void start_element(const orcus::sax::parser_element& anElement)
    {
        mElement.name = anElement.name;
        if (mVisitor.start)
            mVisitor.start(mElement);
        // Otherwise the next element would also report this one's attributes.
        mElement.attributes.clear();
    }
    void end_element(const orcus::sax::parser_element& anElement)
    {
        if (mVisitor.end)
            mVisitor.end(anElement.name);
    }
    void characters(std::string_view aText, bool)
    {
        // The view may not outlive the call, so a callback must copy text it keeps.
        if (mVisitor.text)
            mVisitor.text(aText);
    }

private:
    const XmlVisitor& mVisitor;
    XmlElement mElement;
};

} // namespace

void WalkXml(std::string_view aPart, const XmlVisitor& aVisitor)
{
    Handler handler(aVisitor);
    try {
        orcus::sax_parser<Handler> parser(aPart.data(), aPart.size(), handler);
        parser.parse();
    } catch (const orcus::parse_error& error) {
        // Other exceptions, such as a callback's own PackageError, pass through unchanged.
        throw PackageError(std::string("a part of the package is not well-formed XML: ") + error.what());
    }
}

} // namespace wbs::xlsx
