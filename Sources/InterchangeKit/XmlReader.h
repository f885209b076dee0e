#pragma once
// A strict streaming XML reader over expat for documents from outside: it reports element starts
// (name and attributes, entities decoded, no namespace processing) and ends, and refuses a document
// that is not well-formed. No DTD is read and nothing outside the bytes is ever loaded: a document type
// declaration is accepted only bare ("<!DOCTYPE fcpxml>": no internal subset, no external identifier),
// so no entity can be declared, loaded or expanded; elements nest at most `maxDepth` deep.
//
// A handler may throw to refuse what it reads; the exception reaches the caller of `readXml` unchanged
// after the parser has stopped.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace InterchangeKit {

/// A document that is not well-formed, or one this reader refuses: the message names the line and the
/// path of open elements ("fcpxml/resources/asset").
class XmlSyntaxError : public std::runtime_error {
public:
    XmlSyntaxError(const std::string& message, std::size_t line, std::string path)
        : std::runtime_error(message), line_(line), path_(std::move(path)) {}
    std::size_t line() const { return line_; }
    const std::string& path() const { return path_; }

private:
    std::size_t line_;
    std::string path_;
};

struct XmlAttributes {
    /// name, value pairs in document order.
    std::vector<std::pair<std::string_view, std::string_view>> items;
    /// The value of the attribute `name`, or null.
    const std::string_view* find(std::string_view name) const;
};

class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    /// `line` is the 1-based line of the start tag.
    virtual void startElement(std::string_view name, const XmlAttributes& attributes, std::size_t line) = 0;
    virtual void endElement(std::string_view name) = 0;
};

struct XmlReaderLimits {
    std::size_t maxDepth = 256;
};

/// Reads the whole document. Throws XmlSyntaxError, or what the handler throws.
void readXml(std::string_view bytes, XmlHandler& handler, XmlReaderLimits limits = {});

}  // namespace InterchangeKit
