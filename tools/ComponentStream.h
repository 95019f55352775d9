#pragma once
// The component stream: a self-describing binary record per component (class
// name, name, published property values, extra named data, children), written
// and read back, and the registry of class names from which the reader creates
// components.
//
// Record layout (integers little-endian):
//   "MvCs"  u8 version (1)  u32 body length  body
//   body:   str class name, str object name,
//           u32 property count, then per property: str name, u8 kind, value
//           u32 child count, then one complete record per child
//   str:    u32 length, bytes
//   values: Bool u8 (0 or 1); Int32 4 bytes; UInt32 4 bytes; Int64 8 bytes;
//           Double 8 bytes (IEEE 754); Ansi str (8-bit bytes); Utf8 str (a
//           QString); Bytes str (a QByteArray); Data str (extra data defined by
//           the component, see StreamableComponent).
//
// The published properties written are the stored, readable and writable
// Q_PROPERTYs below QObject's own (the name is written apart) of kinds bool,
// int, uint, qint64, double, std::string (8-bit text), QString and QByteArray.
// Children are the QObject children whose class is registered, unless the
// component keeps them in its own data (StoresChildren).
//
// The reader checks every length against the bytes left before using it, so a
// damaged or hostile stream fails with EStreamError and never allocates more
// than the stream holds; nesting deeper than MaxComponentNesting fails too.

#include "tools/AnsiText.h"
#include "tools/Errors.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string_view>

class ComponentReader;
class ComponentWriter;

// Failure to read a component stream.
class EStreamError : public EMirvaneError
{
public:
    using EMirvaneError::EMirvaneError;
    const char* ClassName() const noexcept override { return "EStreamError"; }
};

constexpr int MaxComponentNesting = 64;

// ---- Registry of class names ------------------------------------------------

using ComponentFactory = std::function<std::unique_ptr<QObject>()>;

// Registers (or replaces) the factory of a class name.
void RegisterClassFactory(const AnsiString& className, ComponentFactory factory);
// The factory registered for `className`, or an empty function.
ComponentFactory FindClass(const AnsiString& className);

// Registers T under its meta-object class name; T is built with no owner.
template <class T> void RegisterClass()
{
    RegisterClassFactory(T::staticMetaObject.className(), [] { return std::make_unique<T>(nullptr); });
}

// ---- Extra data ---------------------------------------------------------------

// Given to StreamableComponent::DefineProperties: the component names each
// piece of extra data it stores, with its reader and writer.
class ComponentFiler
{
public:
    virtual ~ComponentFiler() = default;
    // `hasData` false leaves the data out of a written record.
    virtual void DefineBinaryProperty(const AnsiString& name,
                                      const std::function<void(ComponentReader&)>& readData,
                                      const std::function<void(ComponentWriter&)>& writeData,
                                      bool hasData) = 0;
};

// Implemented beside QObject by components that store more than their
// published properties.
class StreamableComponent
{
public:
    virtual ~StreamableComponent() = default;
    // Names the extra data; written after the published properties.
    virtual void DefineProperties(ComponentFiler& filer) {}
    // False when the component's children live in its own extra data.
    virtual bool StoresChildren() const { return true; }
};

// ---- Writer and reader --------------------------------------------------------

class ComponentWriter
{
public:
    // `nesting` is the depth of the component whose extra data this writer
    // holds (0 for a stream of its own). A component listed inside itself
    // fails with EMirvaneError once nesting passes MaxComponentNesting.
    explicit ComponentWriter(int nesting = 0) : m_nesting(nesting) {}

    // Appends the complete record of `component` (with its children).
    void WriteComponent(QObject& component);
    const std::string& Data() const { return m_data; }
    std::string TakeData() { return std::move(m_data); }

private:
    std::string m_data;
    int m_nesting = 0;
};

class ComponentReader
{
public:
    // The reader looks at `data` without copying it: the bytes must outlive it.
    explicit ComponentReader(std::string_view data) : m_data(data) {}
    explicit ComponentReader(std::string&&) = delete;

    // A new component made from the next record by its registered class,
    // with its properties and children; it has no owner.
    std::unique_ptr<QObject> ReadComponent();
    // Reads the next record into `root`, whose class must be the record's;
    // the record's children are created as children of `root`.
    void ReadRootComponent(QObject& root);
    bool AtEnd() const { return m_position == m_data.size(); }

private:
    ComponentReader(std::string_view data, int nesting) : m_data(data), m_nesting(nesting) {}

    std::string_view ReadRecordBody();
    void ReadBodyInto(ComponentReader& body, QObject& component);
    void ReadProperty(QObject& component);
    void ReadChildren(QObject& component);

    void Need(size_t count) const;
    uint8_t ReadU8();
    uint32_t ReadU32();
    uint64_t ReadU64();
    std::string_view ReadBytes(size_t count);
    std::string_view ReadStr();

    std::string_view m_data;
    size_t m_position = 0;
    int m_nesting = 0;
};
