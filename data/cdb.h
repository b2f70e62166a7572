// The configuration database (CDB): trees of nodes holding named child nodes and named typed
// values, addressed by paths of segments separated by "/" or "\" (never inside a double-byte
// character of code page 932); an empty segment stands for the root of the tree.
//
// Lookups return borrowed pointers (no reference added): a pointer stays valid while the node
// that holds the object keeps it. The typed getters never fail: a missing value is created and
// a value of another type is replaced by a fresh one.
//
// No node is made more than kKestCDBMaxDepth levels below the top of its tree (cdb_depth.h).
// A path that would need one creates nothing and is logged once: CreateNode and the typed
// getters then hand out a fresh node or value of no tree (held by the node until its next such
// refusal), CreateChild answers null, and Load refuses an image with such a key as damaged.
//
// The enumeration order of a node's children and values is part of the format: byte order of
// the names while the node's table is small, the table's bucket order once it has grown; never
// the insertion order. The binary image and every walk depend on it.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "data/buffer.h"
#include "data/stream.h"
#include "platform/types.h"

// Type codes of the values (also used in the binary image and the dump).
enum : int32_t {
    KEST_CDB_NODE = -1,  // only in the binary image
    KEST_CDB_NONE = 0,   // only in the binary image and the dump
    KEST_CDB_LONG = 1,
    KEST_CDB_LONGARRAY = 2,
    KEST_CDB_STRING = 16,
    KEST_CDB_STRINGARRAY = 32,
    KEST_CDB_BINARY = 256,
};

// A value of a node. Slot order: IUnknown, GetName, SetName, GetType, then the class's own.
class IKCDBData : public IUnknown {
public:
    virtual const char* GetName() = 0;
    // Refuses (E_FAIL, with the warning box) a name with "/" or "\" outside double-byte
    // characters; the refused text is kept as the name all the same.
    virtual HRESULT SetName(const char* name) = 0;
    virtual int32_t GetType() = 0;

protected:
    ~IKCDBData() = default;
};

class IKCDBDataLong : public IKCDBData {
public:
    virtual HRESULT Set(int32_t value) = 0;
    virtual int32_t Get() = 0;
    virtual ~IKCDBDataLong() {}
};

class IKCDBDataLongArray : public IKCDBData {
public:
    // An index at or past the count first grows the array (new elements 0). A negative index
    // does nothing (GetAt answers 0).
    virtual HRESULT SetAt(int32_t value, int32_t index) = 0;
    virtual int32_t GetAt(int32_t index) = 0;
    virtual int32_t GetCount() = 0;
    virtual ~IKCDBDataLongArray() {}
};

class IKCDBDataString : public IKCDBData {
public:
    virtual HRESULT Set(const char* text) = 0;  // null stores the empty text
    // Valid until the next Set.
    virtual const char* Get() = 0;
    virtual ~IKCDBDataString() {}
};

class IKCDBDataStringArray : public IKCDBData {
public:
    // As the long array, new elements empty; a negative index does nothing (GetAt answers "").
    virtual HRESULT SetAt(const char* text, int32_t index) = 0;
    virtual const char* GetAt(int32_t index) = 0;
    virtual int32_t GetCount() = 0;
    virtual ~IKCDBDataStringArray() {}
};

class IKCDBDataBinary : public IKCDBData {
public:
    // Shares the buffer (a reference is taken; the bytes are not copied); null empties.
    virtual HRESULT SetBuffer(IKBuffer* buffer) = 0;
    // Copies the bytes into a new buffer.
    virtual HRESULT SetData(const void* data, uint32_t size) = 0;
    // The buffer with a reference added; E_FAIL and null when empty.
    virtual HRESULT GetBuffer(IKBuffer** out) = 0;
    // E_FAIL with null and 0 when empty.
    virtual HRESULT GetData(uint8_t** data, uint32_t* size) = 0;
    virtual uint32_t GetSize() = 0;
    virtual uint8_t* GetPointer() = 0;
    virtual ~IKCDBDataBinary() {}
};

// Positions of an open enumeration (made by BeginNodeEnum / BeginDataEnum, freed by EndEnum).
class KestCDBNodeEnum;
class KestCDBDataEnum;

class IKCDBNode : public IUnknown {
public:
    virtual const char* GetName() = 0;
    virtual IKCDBNode* GetParent() = 0;
    virtual IKCDBNode* FindNode(const char* path) = 0;
    virtual IKCDBNode* CreateNode(const char* path) = 0;
    virtual IKCDBNode* GetRoot() = 0;
    // 0, or E_FAIL when a segment is missing; an empty last segment removes nothing.
    virtual HRESULT DeleteNode(const char* path) = 0;
    // Replaces this node's values and children by a copy of the other node's (through a
    // binary image); this node keeps its name and parent.
    virtual HRESULT CopyFrom(IKCDBNode* other) = 0;
    virtual IKCDBData* GetData(const char* path) = 0;
    virtual HRESULT DeleteData(const char* path) = 0;
    virtual IKCDBDataLong* GetLong(const char* path) = 0;
    virtual IKCDBDataString* GetString(const char* path) = 0;
    virtual IKCDBDataBinary* GetBinary(const char* path) = 0;
    virtual IKCDBDataLongArray* GetLongArray(const char* path) = 0;
    virtual IKCDBDataStringArray* GetStringArray(const char* path) = 0;
    virtual KestCDBNodeEnum* BeginNodeEnum() = 0;
    // The next child, or null at the end. While an enumeration is open the only change
    // allowed to the table is removing the element returned last.
    virtual IKCDBNode* NextNode(KestCDBNodeEnum* position) = 0;
    virtual HRESULT EndEnum(KestCDBNodeEnum* position) = 0;
    virtual KestCDBDataEnum* BeginDataEnum() = 0;
    virtual IKCDBData* NextData(KestCDBDataEnum* position) = 0;
    virtual HRESULT EndEnum(KestCDBDataEnum* position) = 0;
    // The binary "CDBD" image of this subtree in a new buffer (reference added); returns the
    // bytes of the image.
    virtual uint32_t SaveToBuffer(IKBuffer** out) = 0;
    // Writes the image at the stream's position; returns the bytes written.
    virtual uint32_t Save(IKStream* stream) = 0;
    virtual uint32_t LoadFromBuffer(IKBuffer* buffer) = 0;
    // Empties this node, then reads an image from the stream's position. Returns the image's
    // size, or 0 when the image is damaged (the node is then left empty).
    virtual uint32_t Load(IKStream* stream) = 0;
    // Writes the indented text dump of the subtree (depth 0 counts as 1).
    virtual HRESULT Dump(IKStream* stream, int32_t depth) = 0;
    virtual ~IKCDBNode() {}
    // Direct children by name; a name with a separator is refused with the warning box
    // (FindChild and CreateChild then answer null, RemoveChild does nothing).
    virtual IKCDBNode* FindChild(const char* name) = 0;
    // Null when a child of that name exists already.
    virtual IKCDBNode* CreateChild(const char* name) = 0;
    virtual HRESULT RemoveChild(const char* name) = 0;

    // Typed look-ups that create nothing: the value at the path when it exists with that
    // type, else null (GetLong and GetString would create or replace it).
    IKCDBDataLong* FindLong(const char* path) {
        IKCDBData* value = GetData(path);
        return value != nullptr && value->GetType() == KEST_CDB_LONG ? static_cast<IKCDBDataLong*>(value) : nullptr;
    }
    IKCDBDataString* FindString(const char* path) {
        IKCDBData* value = GetData(path);
        return value != nullptr && value->GetType() == KEST_CDB_STRING ? static_cast<IKCDBDataString*>(value) : nullptr;
    }
};

// A new root node (empty name), made by its class identifier through the interface manager;
// an empty reference when the class is not registered.
ref_ptr<IKCDBNode> KestCreateCDBNode();
