#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "kit/InlineVector.h"

// Where a model writes what it saves, as a stream of values, so that one piece of code gives both
// the compact JSON text (JsonTextSink, straight onto one buffer, no document in between) and a
// document (JsonSink::populate): the text of that document is the same bytes. Keys and strings are
// copied; a key is followed by its value, and every start by its end.
class JsonSink {
public:
    virtual ~JsonSink() = default;

    void null() { settle().onNull(); }
    void boolean(bool b) { settle().onBool(b); }
    void integer(std::int64_t n) { settle().onInteger(n); }
    void unsignedInteger(std::uint64_t n) { settle().onUnsigned(n); }
    void number(double d) { settle().onNumber(d); }
    void string(std::string_view s) { settle().onString(s); }
    void key(std::string_view k) { settle().onKey(k); }
    void startObject() { settle().onStartObject(); }
    void endObject() { settle().onEndObject(); }
    void startArray() { settle().onStartArray(); }
    void endArray() { settle().onEndArray(); }

    void member(std::string_view k, std::int64_t n) {
        key(k);
        integer(n);
    }
    void flag(std::string_view k, bool b) {
        key(k);
        boolean(b);
    }
    // A key written only once something follows it: a member whose writer may find nothing to
    // write. The text it views must last until then; dropKey() forgets it.
    void keyIfWritten(std::string_view k) {
        settle();
        pendingKey_ = k;
        pending_ = true;
    }
    // True when the key was written.
    bool dropKey() { return !std::exchange(pending_, false); }
    // A whole value, as a document holding it would be written.
    void value(const rapidjson::Value& v) { settle().onValue(v); }
    // Where a writer that builds a document's value first (to hand it to value()) takes its memory
    // from; it lives as long as the sink.
    virtual rapidjson::MemoryPoolAllocator<>& scratch() = 0;

    // Builds the document's root from what write(JsonSink&) puts into a sink; false (the document
    // then stays as it was) when write says it wrote nothing or what it wrote is not one whole value.
    template <class Write>
    static bool populate(rapidjson::Document& doc, Write&& write);

protected:
    virtual void onNull() = 0;
    virtual void onBool(bool b) = 0;
    virtual void onInteger(std::int64_t n) = 0;
    virtual void onUnsigned(std::uint64_t n) = 0;
    virtual void onNumber(double d) = 0;
    virtual void onString(std::string_view s) = 0;
    virtual void onKey(std::string_view k) = 0;
    virtual void onStartObject() = 0;
    virtual void onEndObject() = 0;
    virtual void onStartArray() = 0;
    virtual void onEndArray() = 0;
    // A whole value, told event by event unless a sink has a shorter way to the same result.
    virtual void onValue(const rapidjson::Value& v);
    // A sink started again forgets a key it holds back.
    void forgetKey() {
        pendingKey_ = {};
        pending_ = false;
    }

private:
    class DocumentSink;
    template <class Write>
    struct Generator;

    JsonSink& settle() {
        if (pending_) {
            pending_ = false;
            onKey(pendingKey_);
        }
        return *this;
    }

    std::string_view pendingKey_;
    bool pending_ = false;
};

// RapidJSON's writer, but a text with nothing to escape (a model's every key, and most of its
// texts) goes in whole instead of a character at a time. The bytes are the writer's own.
class JsonTextWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
public:
    explicit JsonTextWriter(rapidjson::StringBuffer& out) : Writer(out) {}
    bool String(const char* s, rapidjson::SizeType length, bool copy = false);
    bool Key(const char* s, rapidjson::SizeType length, bool copy = false) { return String(s, length, copy); }
};

// The compact text, as rapidjson::Writer gives a document of the same values.
class JsonTextSink final : public JsonSink {
public:
    // expected: the bytes the text is likely to take, held from the start instead of grown to.
    explicit JsonTextSink(std::size_t expected = 0)
        : buffer_(nullptr, expected > kDefaultCapacity ? expected : kDefaultCapacity),
          writer_(buffer_),
          scratch_(scratchBuffer_, sizeof scratchBuffer_, kScratchChunk, &scratchBase_) {}
    JsonTextSink(const JsonTextSink&) = delete;
    JsonTextSink& operator=(const JsonTextSink&) = delete;

    rapidjson::MemoryPoolAllocator<>& scratch() override { return scratch_; }

    // Empty again for another text; the memory the last one took stays for it.
    void restart();

    // One whole value was written, every part of it JSON.
    bool complete() const { return ok_ && writer_.IsComplete(); }
    std::string_view text() const { return {buffer_.GetString(), buffer_.GetSize()}; }

protected:
    void onNull() override { ok_ = writer_.Null() && ok_; }
    void onBool(bool b) override { ok_ = writer_.Bool(b) && ok_; }
    void onInteger(std::int64_t n) override { ok_ = writer_.Int64(n) && ok_; }
    void onUnsigned(std::uint64_t n) override { ok_ = writer_.Uint64(n) && ok_; }
    // A number that is no finite double has no JSON text: the text is then not complete.
    void onNumber(double d) override { ok_ = writer_.Double(d) && ok_; }
    void onString(std::string_view s) override;
    void onKey(std::string_view k) override;
    void onStartObject() override { ok_ = writer_.StartObject() && ok_; }
    void onEndObject() override { ok_ = writer_.EndObject() && ok_; }
    void onStartArray() override { ok_ = writer_.StartArray() && ok_; }
    void onEndArray() override { ok_ = writer_.EndArray() && ok_; }
    // Straight into the writer: the events the value's walk would tell one by one, with no call
    // through the sink for each.
    void onValue(const rapidjson::Value& v) override;

private:
    static constexpr std::size_t kDefaultCapacity = rapidjson::StringBuffer::kDefaultCapacity;
    // The values built for the sink are a few members each: they fit the sink's own bytes, and
    // a sink that takes no memory for them frees none (a pool's first block is 64 KiB otherwise).
    static constexpr std::size_t kScratchBytes = 1024;
    static constexpr std::size_t kScratchChunk = 4096;

    rapidjson::StringBuffer buffer_;
    JsonTextWriter writer_;
    alignas(std::max_align_t) char scratchBuffer_[kScratchBytes];
    rapidjson::CrtAllocator scratchBase_;
    rapidjson::MemoryPoolAllocator<> scratch_;
    bool ok_ = true;
};

// Hands the events to the document's own handler, which needs the count of each object's members
// and each array's elements at its end.
class JsonSink::DocumentSink final : public JsonSink {
public:
    explicit DocumentSink(rapidjson::Document& doc) : doc_(doc) {}

    rapidjson::MemoryPoolAllocator<>& scratch() override { return doc_.GetAllocator(); }

    // Exactly one value, every container closed and every key given its value.
    bool whole() const { return values_ == 1 && counts_.empty() && !keyed_; }

protected:
    void onNull() override { counted().Null(); }
    void onBool(bool b) override { counted().Bool(b); }
    void onInteger(std::int64_t n) override { counted().Int64(n); }
    void onUnsigned(std::uint64_t n) override { counted().Uint64(n); }
    void onNumber(double d) override { counted().Double(d); }
    void onString(std::string_view s) override {
        counted().String(s.data(), static_cast<rapidjson::SizeType>(s.size()), true);
    }
    void onKey(std::string_view k) override {
        doc_.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()), true);
        keyed_ = true;
    }
    void onStartObject() override {
        counted().StartObject();
        counts_.push_back(0);
    }
    void onEndObject() override { doc_.EndObject(closed()); }
    void onStartArray() override {
        counted().StartArray();
        counts_.push_back(0);
    }
    void onEndArray() override { doc_.EndArray(closed()); }

private:
    // The count of each open container, innermost last: the first 32 levels (more than a save
    // nests) in the sink itself, the rest on the heap.
    using Counts = InlineVector<rapidjson::SizeType, 32>;

    rapidjson::Document& doc_;
    Counts counts_;
    int values_ = 0;
    bool keyed_ = false;

    rapidjson::Document& counted() {
        if (counts_.empty()) ++values_;
        else ++counts_.back();
        keyed_ = false;
        return doc_;
    }
    rapidjson::SizeType closed() {
        if (counts_.empty()) return 0;
        const rapidjson::SizeType count = counts_.back();
        counts_.pop_back();
        return count;
    }
};

template <class Write>
struct JsonSink::Generator {
    Write& write;
    bool& whole;
    bool operator()(rapidjson::Document& doc) {
        DocumentSink sink(doc);
        whole = write(static_cast<JsonSink&>(sink)) && sink.whole();
        return whole;
    }
};

template <class Write>
bool JsonSink::populate(rapidjson::Document& doc, Write&& write) {
    bool whole = false;
    Generator<Write> generator{write, whole};
    doc.Populate(generator);
    return whole;
}
