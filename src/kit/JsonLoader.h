#pragma once

#include <rapidjson/document.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Reads and writes the game's enciphered JSON files: AES-128-CBC of the compact JSON text, PKCS#7
// padded, at most 8 MiB, keyed (and IV'd) with the build's file key. Also converts between JSON
// text and documents. Failures give an empty result; nothing throws or logs.
//
//   auto doc = JsonLoader::parse("configures/config_default.json");   // through the search paths
//   if (!doc) { ... missing, damaged or not JSON ... }
//   bool written = false;
//   JsonLoader::store(*doc, engine::Files::instance().writablePath() + "save.json", &written);
//   if (!written) { ... keep the dirty flag, try again later ... }
//
// parse resolves a relative name through the engine's search paths, so "updateRes/" in the writable
// folder wins over the packaged copy; an absolute path is read as it is. store writes exactly the
// path it is given, atomically (temporary file beside it, flushed, synced, renamed over the target),
// and never creates folders.
class JsonLoader {
public:
    using DocumentPtr = std::unique_ptr<rapidjson::Document>;

    static constexpr std::size_t kMaxFileBytes = std::size_t{8} * 1024 * 1024;
    // Arrays and objects nested deeper than this are refused: the writer and the readers of a
    // document walk it recursively.
    static constexpr std::size_t kMaxDepth = 512;

    static DocumentPtr parse(const std::string& fileName);
    // Gives the compact text that was enciphered, whether or not the file could be written; written
    // (when given) tells which. A text too long for the 8 MiB limit is not written.
    static std::string store(const rapidjson::Document& doc, const std::string& path, bool* written = nullptr);

    // An empty text gives a document whose root is null; text that is not one JSON value gives nothing.
    static DocumentPtr stringToJson(const std::string& text);
    static std::string jsonToStr(const rapidjson::Value& doc);

    // The same format without files, with an explicit key (16 bytes), for tools and tests.
    static std::string encipher(std::string_view text, std::string_view key);
    // The same into out, whose memory is used again: false, with out emptied, when it cannot be.
    static bool encipherInto(std::string_view text, std::string_view key, std::string& out);
    // The plain text of an enciphered file, or nothing when its size or padding is not the format's.
    static std::optional<std::string> decipher(std::string_view bytes, std::string_view key);
    static DocumentPtr parseBytes(std::string_view bytes, std::string_view key);
    static std::string storeWithKey(const rapidjson::Document& doc, const std::string& path, std::string_view key,
                                    bool* written = nullptr);

    // Strict JSON as RapidJSON's default flags read it, parsed iteratively so that deeply nested
    // outside input cannot exhaust the stack. The text ends at its first NUL byte. Refused too:
    // nesting past kMaxDepth and a number too large for a double, so whatever is read writes back.
    static bool parseText(rapidjson::Document& doc, std::string_view text);
};
