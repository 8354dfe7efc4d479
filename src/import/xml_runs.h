#pragma once

#include <cstddef>
#include <functional>
#include <pugixml.hpp>

// Parses the children of one element of a large XML text a run at a time instead of building one
// document of it all: a worksheet of 100 000 rows would take some hundred megabytes as a single
// document, while the nodes of a run are freed and their memory reused for the next run.
//
// The text is scanned for the closing tags of `item` children inside the first `container`
// element; every run of about `runBytes` ends at one of them and is parsed with pugixml as a
// fragment, in place (the text is changed). `visit` gets each run's document node, whose
// children are the run's elements in document order. Names compare without namespace prefix.
struct XmlRunsResult {
    enum Status { Ok, WrongRoot, Malformed } status = Ok;
    size_t offset = 0; // where the text is malformed
};

XmlRunsResult forEachXmlRun(char* text, size_t size, const char* root, const char* container,
                            const char* item, unsigned parseOptions,
                            const std::function<void(const pugi::xml_node&)>& visit,
                            size_t runBytes = 256 * 1024);
