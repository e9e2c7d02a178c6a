/*
 * Turns JSON documents into enciphered bytes and back, from files or from memory. Reading runs
 * from the raw bytes through decipherIntoBuffer to parseText; writing runs from compact through
 * encipherIntoBuffer to the file. Both cipher helpers leave their result in a buffer of the
 * calling thread and give back its length, so a caller must parse, copy or write it out before
 * that thread uses the same direction again.
 */
#include "kit/JsonLoader.h"

#include "engine/Files.h"
#include "engine/JsonRead.h"
#include "kit/AESCrypto.h"
#include "kit/FileKey.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// One buffer per thread for each direction instead of an allocation per file; only the bytes a
// file needs are touched, so a small file does not pay for clearing 8 MiB.
std::vector<unsigned char>& readBuffer() {
    thread_local std::vector<unsigned char> buffer;
    return buffer;
}

std::vector<unsigned char>& writeBuffer() {
    thread_local std::vector<unsigned char> buffer;
    return buffer;
}

// Deciphers into the read buffer; gives the plain length, the buffer holding a NUL behind it.
std::optional<std::size_t> decipherIntoBuffer(std::string_view bytes, std::string_view key) {
    if (key.size() != 16) return std::nullopt;
    const std::size_t n = bytes.size();
    // An empty input has no last byte to read the padding from, and the cipher works in whole
    // blocks: 32 bytes go on, 24 are refused. The limit also keeps n within the int that decode
    // takes.
    if (n == 0 || n % 16 != 0 || n > JsonLoader::kMaxFileBytes) return std::nullopt;
    auto& buffer = readBuffer();
    if (buffer.size() < n + 1) buffer.resize(n + 1);
    int plainLength = 0;
    if (AESCrypto::decode(reinterpret_cast<const unsigned char*>(key.data()), 128,
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(n), buffer.data(),
                          &plainLength) != 1) {
        return std::nullopt;
    }
    // PKCS#7 padding ends in a byte from 1 to 16, so a 0 or a 17 here shows a wrong key or damaged
    // bytes.
    const unsigned pad = buffer[n - 1];
    if (pad == 0 || pad > 16) return std::nullopt;
    buffer[static_cast<std::size_t>(plainLength)] = 0;
    return static_cast<std::size_t>(plainLength);
}

bool encipherIntoBuffer(std::string_view text, std::string_view key, std::size_t* length) {
    // Padding adds at least one byte, hence >=: a text of 8388607 bytes becomes 8388608, which
    // decipherIntoBuffer still takes; one byte more would become 8388624.
    if (key.size() != 16 || text.size() >= JsonLoader::kMaxFileBytes) return false;
    // A text that fills its last block gets another one: 15 bytes need 16, 16 need 32, an empty
    // text 16.
    const std::size_t padded = (text.size() / 16 + 1) * 16;
    auto& buffer = writeBuffer();
    if (buffer.size() < padded) buffer.resize(padded);
    int outLength = 0;
    if (AESCrypto::encode(reinterpret_cast<const unsigned char*>(key.data()), 128,
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()),
                          buffer.data(), &outLength) != 1) {
        return false;
    }
    *length = static_cast<std::size_t>(outLength);
    return true;
}

std::string compact(const rapidjson::Value& value) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    value.Accept(writer);
    return std::string(out.GetString(), out.GetSize());
}

}  // namespace

// parseText leaves the depth check to the engine's parser, so the limit in the header holds while
// both constants agree.
static_assert(JsonLoader::kMaxDepth == engine::json::kMaxDepth);

bool JsonLoader::parseText(rapidjson::Document& doc, std::string_view text) {
    // The 12 bytes of {"a":1}, a NUL and four more are parsed as the first 7.
    if (const void* nul = std::memchr(text.data(), 0, text.size())) {
        text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
    }
    // On a refusal the document keeps what it held, as a failed Parse leaves it.
    return !engine::json::parse(doc, text).IsError();
}

JsonLoader::DocumentPtr JsonLoader::parseBytes(std::string_view bytes, std::string_view key) {
    auto length = decipherIntoBuffer(bytes, key);
    if (!length) return nullptr;
    auto doc = std::make_unique<rapidjson::Document>();
    if (!parseText(*doc, {reinterpret_cast<const char*>(readBuffer().data()), *length})) return nullptr;
    return doc;
}

JsonLoader::DocumentPtr JsonLoader::parse(const std::string& fileName) {
    // A file over the limit is refused before it is read into memory.
    thread_local std::string bytes;
    if (!engine::Files::instance().readWithin(fileName, kMaxFileBytes, bytes)) return nullptr;
    return parseBytes(bytes, kit::fileKey());
}

std::string JsonLoader::encipher(std::string_view text, std::string_view key) {
    std::string out;
    encipherInto(text, key, out);
    return out;
}

// The text is enciphered into the thread's buffer before out is touched, so it may be a view of
// out itself.
bool JsonLoader::encipherInto(std::string_view text, std::string_view key, std::string& out) {
    std::size_t length = 0;
    if (!encipherIntoBuffer(text, key, &length)) {
        out.clear();
        return false;
    }
    out.assign(reinterpret_cast<const char*>(writeBuffer().data()), length);
    return true;
}

std::optional<std::string> JsonLoader::decipher(std::string_view bytes, std::string_view key) {
    auto length = decipherIntoBuffer(bytes, key);
    if (!length) return std::nullopt;
    // Copied, so the result outlives the next decipher on this thread. An empty string is a valid
    // text here; a refusal is nullopt.
    return std::string(reinterpret_cast<const char*>(readBuffer().data()), *length);
}

std::string JsonLoader::storeWithKey(const rapidjson::Document& doc, const std::string& path, std::string_view key,
                                     bool* written) {
    std::string text = compact(doc);
    std::size_t length = 0;
    // A failed encipher stops before the file is touched, so the old one stays.
    bool ok = encipherIntoBuffer(text, key, &length) &&
              engine::Files::instance().writeText(path, {reinterpret_cast<const char*>(writeBuffer().data()), length});
    if (written) *written = ok;
    return text;
}

std::string JsonLoader::store(const rapidjson::Document& doc, const std::string& path, bool* written) {
    return storeWithKey(doc, path, kit::fileKey(), written);
}

JsonLoader::DocumentPtr JsonLoader::stringToJson(const std::string& text) {
    auto doc = std::make_unique<rapidjson::Document>();
    // Strict JSON has no empty text, so parsing it would fail; a fresh document already has a null
    // root.
    if (text.empty()) return doc;
    if (!parseText(*doc, text)) return nullptr;
    return doc;
}

std::string JsonLoader::jsonToStr(const rapidjson::Value& doc) { return compact(doc); }
