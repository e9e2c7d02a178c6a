#pragma once

#include <memory>

#include <rapidjson/document.h>

#include "kit/JsonSink.h"

// Base of every model stored in the save document.
//
// A model writes what it saves either into a JsonSink (writeJson: the save's text is written
// straight from the models that way) or as a value (getJsonValue). A model overrides one of the two
// and gives the other from it: the default writeJson writes the value getJsonValue builds, and a
// model that writes itself gives getJsonValue as writtenValue().
//
// getJsonValue hands back a heap-held rapidjson::Value whose members (strings, arrays, objects)
// are allocated from the allocator it was given, normally the save document's own. The caller
// moves the value into that document (`doc.AddMember(key, *value, doc.GetAllocator())` or
// `PushBack`), which leaves the holder a null value, and then drops the holder. The value must not
// outlive the allocator it was built with. An empty pointer means "nothing to save".
class ModelBaseInfo {
public:
    using JsonValuePtr = std::unique_ptr<rapidjson::Value>;

    virtual ~ModelBaseInfo() = default;
    virtual JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator);
    // Writes one whole value; false, with nothing written, when there is nothing to save.
    virtual bool writeJson(JsonSink& out);
    virtual bool initWithJson(const rapidjson::Value& value);
    virtual void updateWithLeftTime(long seconds);

    // Set by every change of saved state; cleared only by the auto-save once it has written.
    static bool _bDirty;

protected:
    // What writeJson writes, as a value of the allocator.
    JsonValuePtr writtenValue(rapidjson::MemoryPoolAllocator<>& allocator) {
        return writtenValue(allocator, [this](JsonSink& out) { return writeJson(out); });
    }
    // What write(JsonSink&) writes, as a value of the allocator; null when it writes nothing.
    template <class Write>
    static JsonValuePtr writtenValue(rapidjson::MemoryPoolAllocator<>& allocator, Write&& write) {
        // The document only borrows the allocator: the value built stays valid after it goes.
        rapidjson::Document doc(&allocator);
        if (!JsonSink::populate(doc, write)) return nullptr;
        auto value = std::make_unique<rapidjson::Value>();
        value->Swap(doc);
        return value;
    }
};
