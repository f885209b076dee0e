/*
 * Feeds a document to expat piece by piece and passes element starts and ends on to an XmlHandler.
 * The callbacks share one ReadState, which expat hands back as user data: it holds the open
 * elements and the first reason to stop. A callback does not throw; it records a refusal or the
 * handler's exception and stops the parser. readXml then turns that record into the exception its
 * caller sees.
 */
#include "InterchangeKit/XmlReader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>

namespace InterchangeKit {

// The pointer leads into `items`, so it is good only while this object lives and its list is
// unchanged.
const std::string_view* XmlAttributes::find(std::string_view name) const {
    for (const auto& item : items)
        if (item.first == name) return &item.second;
    return nullptr;
}

namespace {

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// Lives on the stack of readXml for one document. At most one of `failure` and `refusal` gets set,
// and the first reason stands.
struct ReadState {
    XML_Parser parser = nullptr;
    XmlHandler* handler = nullptr;
    XmlReaderLimits limits;
    std::vector<std::string> path;
    std::exception_ptr failure;
    std::string refusal;  // a refusal of ours, reported like a syntax error

    std::string pathText() const {
        std::string text;
        for (const auto& name : path) text += (text.empty() ? "" : "/") + name;
        return text;
    }

    // XML_FALSE makes the stop final, so XML_Parse returns an error that readXml replaces with
    // `refusal`.
    void stop(std::string reason) {
        if (refusal.empty() && !failure) refusal = std::move(reason);
        XML_StopParser(parser, XML_FALSE);
    }
};

ReadState& stateOf(void* data) { return *static_cast<ReadState*>(data); }

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& state = stateOf(data);
    // Expat may still deliver some callbacks after a stop, such as the end of an empty element, so
    // the handler is shielded from them here and in onEnd.
    if (state.failure || !state.refusal.empty()) return;
    state.path.emplace_back(name);
    // The name is already on the path, so the error names the element that went too deep. With a
    // limit of 256, the 257th open element is refused.
    if (state.path.size() > state.limits.maxDepth)
        return state.stop("elements nest deeper than " + std::to_string(state.limits.maxDepth));
    XmlAttributes list;
    // Expat gives names and values alternately, ended by a null. The views point into its memory,
    // so a handler must copy what it keeps beyond the call.
    for (std::size_t i = 0; attributes[i]; i += 2) list.items.emplace_back(attributes[i], attributes[i + 1]);
    try {
        state.handler->startElement(name, list, static_cast<std::size_t>(XML_GetCurrentLineNumber(state.parser)));
    } catch (...) {
        // An exception must not unwind through expat's C frames, so it is kept here and rethrown
        // by readXml once XML_Parse has returned.
        state.failure = std::current_exception();
        XML_StopParser(state.parser, XML_FALSE);
    }
}

void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto& state = stateOf(data);
    if (state.failure || !state.refusal.empty()) return;
    try {
        state.handler->endElement(name);
    } catch (...) {
        state.failure = std::current_exception();
        XML_StopParser(state.parser, XML_FALSE);
    }
    // Popped after the handler has run, so the path covers an element until its end is handled.
    if (!state.path.empty()) state.path.pop_back();
}

void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char* systemID, const XML_Char* publicID,
                       int hasInternalSubset) {
    if (hasInternalSubset) stateOf(data).stop("a document type declaration with declarations inside is not accepted");
    else if (systemID || publicID) stateOf(data).stop("an external document type is not loaded");
}

void XMLCALL onSkippedEntity(void* data, const XML_Char* name, int) {
    stateOf(data).stop(std::string("the entity \"") + name + "\" is not defined");
}

void XMLCALL onEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*) {
    stateOf(data).stop("entity declarations are not accepted");
}

}  // namespace

void readXml(std::string_view bytes, XmlHandler& handler, XmlReaderLimits limits) {
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) throw std::bad_alloc();
    ReadState state;
    state.parser = parser.get();
    state.handler = &handler;
    state.limits = limits;
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
    XML_SetEntityDeclHandler(parser.get(), onEntityDeclaration);
    XML_SetSkippedEntityHandler(parser.get(), onSkippedEntity);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    constexpr std::size_t chunk = 1 << 20;
    std::size_t offset = 0;
    XML_Status status = XML_STATUS_OK;
    do {
        const std::size_t length = std::min(chunk, bytes.size() - offset);
        // The final flag goes with the last bytes: 2.5 MiB is parsed as 1, 1 and 0.5 MiB, the
        // third marked last. Empty input still makes one call, which lets expat report that there
        // is no element. The chunk size also keeps the length within an int.
        const bool last = offset + length == bytes.size();
        status = XML_Parse(parser.get(), bytes.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
        offset += length;
        if (status != XML_STATUS_OK || last) break;
    } while (true);

    // This comes before the status check because a stopped parser reports an error too, which
    // would hide the handler's own exception behind a syntax error.
    if (state.failure) std::rethrow_exception(state.failure);
    const auto line = static_cast<std::size_t>(XML_GetCurrentLineNumber(parser.get()));
    const std::string where =
        "line " + std::to_string(line) + (state.path.empty() ? "" : " (" + state.pathText() + ")");
    if (!state.refusal.empty()) throw XmlSyntaxError(state.refusal + " at " + where, line, state.pathText());
    if (status != XML_STATUS_OK)
        throw XmlSyntaxError(std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at " + where, line,
                             state.pathText());
}

}  // namespace InterchangeKit
