/*
 * Parses JSON texts for the record tests and feeds them to a record's initWithJson.
 */
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <memory>
#include <string>

inline std::unique_ptr<rapidjson::Document> json(const std::string& text) {
    auto doc = std::make_unique<rapidjson::Document>();
    doc->Parse(text.c_str());
    /* Malformed text fails the test, but the document is still returned. */
    EXPECT_FALSE(doc->HasParseError()) << text;
    return doc;
}

template <class Cfg>
void readInto(Cfg& cfg, const std::string& text) {
    /* The document is freed on return, so cfg must not keep pointers into it. */
    auto doc = json(text);
    cfg.initWithJson(*doc);
}
