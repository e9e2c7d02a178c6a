#pragma once

#include <memory>

#include <rapidjson/document.h>

// Base of every model stored in the save document.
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
    virtual bool initWithJson(const rapidjson::Value& value);
    virtual void updateWithLeftTime(long seconds);

    // Set by every change of saved state; cleared only by the auto-save once it has written.
    static bool _bDirty;
};
