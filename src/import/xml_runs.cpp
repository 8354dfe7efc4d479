#include "import/xml_runs.h"

#include <cstring>
#include <string_view>

namespace {
enum class Markup { Element, Closing, Other };

struct Tag {
    Markup kind = Markup::Other;
    std::string_view localName;
    bool selfClosing = false;
    const char* end = nullptr; // one past the closing '>'
};

const char* findText(const char* from, const char* end, std::string_view what) {
    const std::string_view rest(from, static_cast<size_t>(end - from));
    const size_t at = rest.find(what);
    return at == std::string_view::npos ? nullptr : from + at + what.size();
}

bool nameChar(char c) {
    return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/' && c != '>';
}

// Reads the markup that starts at p ('<'). False when it does not end before `end`.
bool readMarkup(const char* p, const char* end, Tag& tag) {
    const std::string_view at(p, static_cast<size_t>(end - p));
    tag = Tag();
    if (at.starts_with("<!--"))
        return (tag.end = findText(p + 4, end, "-->")) != nullptr;
    if (at.starts_with("<![CDATA["))
        return (tag.end = findText(p + 9, end, "]]>")) != nullptr;
    if (at.starts_with("<?"))
        return (tag.end = findText(p + 2, end, "?>")) != nullptr;
    if (at.starts_with("<!"))
        return (tag.end = findText(p + 2, end, ">")) != nullptr;
    const bool closing = at.starts_with("</");
    const char* name = p + (closing ? 2 : 1);
    const char* q = name;
    while (q < end && nameChar(*q))
        ++q;
    std::string_view full(name, static_cast<size_t>(q - name));
    if (const size_t colon = full.find(':'); colon != std::string_view::npos)
        full.remove_prefix(colon + 1);
    // Attribute values may hold '>' but not '<'.
    char quote = 0;
    for (; q < end; ++q) {
        if (quote) {
            if (*q == quote)
                quote = 0;
        } else if (*q == '"' || *q == '\'') {
            quote = *q;
        } else if (*q == '>') {
            break;
        } else if (*q == '<') {
            return false;
        }
    }
    if (q == end || full.empty())
        return false;
    tag.kind = closing ? Markup::Closing : Markup::Element;
    tag.localName = full;
    tag.selfClosing = !closing && q[-1] == '/';
    tag.end = q + 1;
    return true;
}
} // namespace

XmlRunsResult forEachXmlRun(char* text, size_t size, const char* root, const char* container,
                            const char* item, unsigned parseOptions,
                            const std::function<void(const pugi::xml_node&)>& visit,
                            size_t runBytes) {
    const char* const end = text + size;
    const auto malformed = [&](const char* at) {
        return XmlRunsResult{XmlRunsResult::Malformed, static_cast<size_t>(at - text)};
    };
    pugi::xml_document doc;
    const auto parseRun = [&](char* from, const char* to) {
        if (from == to)
            return XmlRunsResult{};
        const pugi::xml_parse_result result = doc.load_buffer_inplace(
            from, static_cast<size_t>(to - from), parseOptions | pugi::parse_fragment);
        if (!result)
            return malformed(from + result.offset);
        visit(doc);
        return XmlRunsResult{};
    };

    bool rootSeen = false;
    const char* runStart = nullptr;
    Tag tag;
    for (const char* p = text; p < end; p = tag.end) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
        if (!p)
            break;
        if (!readMarkup(p, end, tag))
            return malformed(p);
        if (tag.kind == Markup::Other)
            continue;
        if (!rootSeen) {
            if (tag.kind != Markup::Element || tag.localName != root)
                return {XmlRunsResult::WrongRoot, static_cast<size_t>(p - text)};
            rootSeen = true;
        }
        if (!runStart) {
            if (tag.kind == Markup::Element && tag.localName == container) {
                if (tag.selfClosing)
                    return {};
                runStart = tag.end;
            } else if (tag.kind == Markup::Closing && tag.localName == root) {
                return {}; // no container: nothing to visit
            } else if (tag.kind == Markup::Element && tag.localName == root && tag.selfClosing) {
                return {};
            }
            continue;
        }
        if (tag.kind != Markup::Closing)
            continue;
        if (tag.localName == container) {
            return parseRun(const_cast<char*>(runStart), p);
        }
        if (tag.localName == item && static_cast<size_t>(tag.end - runStart) >= runBytes) {
            if (const XmlRunsResult r = parseRun(const_cast<char*>(runStart), tag.end);
                r.status != XmlRunsResult::Ok)
                return r;
            runStart = tag.end;
        }
    }
    return rootSeen ? malformed(end) : XmlRunsResult{XmlRunsResult::WrongRoot, 0};
}
