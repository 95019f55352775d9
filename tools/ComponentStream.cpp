// Component stream writer and reader and the class-name registry; the record
// layout is described in ComponentStream.h.
#include "tools/ComponentStream.h"

#include <QByteArray>
#include <QMetaProperty>
#include <QString>
#include <QVariant>

#include <cstring>
#include <limits>
#include <map>

namespace {

// Every record starts with these four bytes, and the reader compares them byte by byte before
// trusting the rest.
constexpr char Signature[4] = {'M', 'v', 'C', 's'};
constexpr uint8_t StreamVersion = 1;

// These numbers are written into streams and read back, so changing one breaks existing data. Zero
// is left free so that KindOf can use it to mean "not streamed".
enum class Kind : uint8_t {
    Bool = 1,
    Int32 = 2,
    UInt32 = 3,
    Int64 = 4,
    Double = 5,
    Ansi = 6,
    Utf8 = 7,
    Bytes = 8,
    Data = 9,
};

// The registry is a function-local static, so it is built on first use and registration can happen
// before any other global is ready.
std::map<AnsiString, ComponentFactory>& ClassRegistry()
{
    static std::map<AnsiString, ComponentFactory> registry;
    return registry;
}

// The stream kind of a property type; 0 for types that are not streamed.
uint8_t KindOf(QMetaType type)
{
    // std::string has no fixed meta-type id, so it is matched by comparing meta-types before the
    // switch on built-in ids.
    if (type == QMetaType::fromType<std::string>())
        return uint8_t(Kind::Ansi);
    switch (type.id()) {
    case QMetaType::Bool:
        return uint8_t(Kind::Bool);
    case QMetaType::Int:
        return uint8_t(Kind::Int32);
    case QMetaType::UInt:
        return uint8_t(Kind::UInt32);
    case QMetaType::LongLong:
        return uint8_t(Kind::Int64);
    case QMetaType::Double:
        return uint8_t(Kind::Double);
    case QMetaType::QString:
        return uint8_t(Kind::Utf8);
    case QMetaType::QByteArray:
        return uint8_t(Kind::Bytes);
    default:
        return 0;
    }
}

void PutU8(std::string& out, uint8_t v)
{
    out.push_back(char(v));
}

// Bytes are written lowest first (little-endian). For example, 0x01020304 is written as 04 03 02
// 01.
void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

void PutU64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

void PutStr(std::string& out, std::string_view text)
{
    // The length prefix is 32 bits, so a longer string is refused rather than having its length
    // wrap.
    if (text.size() > std::numeric_limits<uint32_t>::max())
        throw EMirvaneError(Ansi("Flux de composants : donnée trop longue"));
    PutU32(out, uint32_t(text.size()));
    out.append(text);
}

void PutValue(std::string& out, uint8_t kind, const QVariant& value)
{
    switch (Kind(kind)) {
    case Kind::Bool:
        PutU8(out, value.toBool() ? 1 : 0);
        break;
    case Kind::Int32:
        // A negative int keeps its two's-complement bits. For example, -1 is written as FF FF FF
        // FF.
        PutU32(out, uint32_t(value.toInt()));
        break;
    case Kind::UInt32:
        PutU32(out, value.toUInt());
        break;
    case Kind::Int64:
        PutU64(out, uint64_t(value.toLongLong()));
        break;
    case Kind::Double: {
        double d = value.toDouble();
        uint64_t bits;
        // The double's bits are copied unchanged, so the value, including NaN payloads and -0.0,
        // reads back exactly.
        std::memcpy(&bits, &d, sizeof bits);
        PutU64(out, bits);
        break;
    }
    case Kind::Ansi:
        PutStr(out, value.value<std::string>());
        break;
    case Kind::Utf8:
        PutStr(out, value.toString().toUtf8().toStdString());
        break;
    case Kind::Bytes: {
        const QByteArray bytes = value.toByteArray();
        PutStr(out, std::string_view(bytes.constData(), size_t(bytes.size())));
        break;
    }
    // Data values are never written here; WritingFiler writes them itself.
    case Kind::Data:
        break;
    }
}

// Collects the extra data of a component being written.
class WritingFiler : public ComponentFiler
{
public:
    // Writes into the caller's property buffer and count through references, so extra data lands
    // in the same property list and the same count as the published properties.
    WritingFiler(std::string& out, uint32_t& count, int nesting)
        : m_out(out), m_count(count), m_nesting(nesting)
    {}

    void DefineBinaryProperty(const AnsiString& name, const std::function<void(ComponentReader&)>&,
                              const std::function<void(ComponentWriter&)>& writeData, bool hasData) override
    {
        // When there is no data or no writer, nothing is written and the count stays unchanged.
        if (!hasData || !writeData)
            return;
        // The nested writer carries this component's depth, so components written inside extra
        // data still hit the nesting limit.
        ComponentWriter data(m_nesting);
        writeData(data);
        PutStr(m_out, name);
        PutU8(m_out, uint8_t(Kind::Data));
        PutStr(m_out, data.Data());
        ++m_count;
    }

private:
    std::string& m_out;
    uint32_t& m_count;
    int m_nesting;
};

// Hands one piece of extra data to the reader the component names for it.
class ReadingFiler : public ComponentFiler
{
public:
    // Only the definition whose name matches the record's entry reads it, and only the first such
    // definition. The name is a view into the caller's string.
    ReadingFiler(std::string_view name, ComponentReader& data) : m_name(name), m_data(data) {}

    void DefineBinaryProperty(const AnsiString& name, const std::function<void(ComponentReader&)>& readData,
                              const std::function<void(ComponentWriter&)>&, bool) override
    {
        if (m_handled || name != m_name || !readData)
            return;
        m_handled = true;
        readData(m_data);
    }

    bool Handled() const { return m_handled; }

private:
    std::string_view m_name;
    ComponentReader& m_data;
    bool m_handled = false;
};

[[noreturn]] void Invalid(const char* what)
{
    throw EStreamError(Ansi("Flux de composants invalide : ") + Ansi(what));
}

} // namespace

// A second registration under the same name replaces the first.
void RegisterClassFactory(const AnsiString& className, ComponentFactory factory)
{
    ClassRegistry()[className] = std::move(factory);
}

ComponentFactory FindClass(const AnsiString& className)
{
    auto& registry = ClassRegistry();
    auto found = registry.find(className);
    return found == registry.end() ? ComponentFactory() : found->second;
}

// ---- Writer -------------------------------------------------------------------

void ComponentWriter::WriteComponent(QObject& component)
{
    // Guards against endless recursion when a component is reachable from inside itself.
    if (m_nesting >= MaxComponentNesting)
        throw EMirvaneError(Ansi("Flux de composants : composants imbriqués trop profondément"));
    const QMetaObject* meta = component.metaObject();
    // The body is built apart from the record because its length must be written before it.
    std::string body;
    PutStr(body, meta->className());
    PutStr(body, component.objectName().toUtf8().toStdString());

    std::string properties;
    uint32_t propertyCount = 0;
    // The loop starts past QObject's own properties, so objectName is not written twice; it is
    // already stored as the record's name.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const uint8_t kind = KindOf(property.metaType());
        if (!kind || !property.isStored() || !property.isReadable() || !property.isWritable())
            continue;
        PutStr(properties, property.name());
        PutU8(properties, kind);
        PutValue(properties, kind, property.read(&component));
        ++propertyCount;
    }
    // Extra data follows the published properties and is counted with them, so the reader handles
    // both in one loop, told apart by Kind::Data.
    auto* streamable = dynamic_cast<StreamableComponent*>(&component);
    if (streamable) {
        WritingFiler filer(properties, propertyCount, m_nesting + 1);
        streamable->DefineProperties(filer);
    }
    // The count is only known once the loop and the filer have run, so it is written before the
    // buffered properties rather than ahead of them.
    PutU32(body, propertyCount);
    body += properties;

    ComponentWriter children(m_nesting + 1);
    uint32_t childCount = 0;
    if (!streamable || streamable->StoresChildren()) {
        for (QObject* child : component.children()) {
            // Children of unregistered classes are skipped, because the reader could not recreate
            // them.
            if (!FindClass(child->metaObject()->className()))
                continue;
            children.WriteComponent(*child);
            ++childCount;
        }
    }
    PutU32(body, childCount);
    body += children.Data();

    // Each call appends one whole record, so several components can follow one another in the same
    // stream.
    m_data.append(Signature, sizeof Signature);
    PutU8(m_data, StreamVersion);
    PutStr(m_data, body);
}

// ---- Reader -------------------------------------------------------------------

void ComponentReader::Need(size_t count) const
{
    // Compares against the bytes left rather than adding to the position, so a huge count cannot
    // overflow. The position never passes the size, so the subtraction cannot wrap.
    if (count > m_data.size() - m_position)
        Invalid("fin de flux inattendue");
}

uint8_t ComponentReader::ReadU8()
{
    Need(1);
    return uint8_t(m_data[m_position++]);
}

uint32_t ComponentReader::ReadU32()
{
    Need(4);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(m_data[m_position++])) << (8 * i);
    return v;
}

uint64_t ComponentReader::ReadU64()
{
    Need(8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(uint8_t(m_data[m_position++])) << (8 * i);
    return v;
}

std::string_view ComponentReader::ReadBytes(size_t count)
{
    Need(count);
    // The result is a view into the stream, not a copy, and is valid only as long as the stream's
    // bytes are.
    std::string_view bytes = m_data.substr(m_position, count);
    m_position += count;
    return bytes;
}

std::string_view ComponentReader::ReadStr()
{
    // The length is read first, and ReadBytes checks it against what is left before anything is
    // taken.
    return ReadBytes(ReadU32());
}

std::string_view ComponentReader::ReadRecordBody()
{
    // Depth is checked before any byte is consumed.
    if (m_nesting >= MaxComponentNesting)
        Invalid("composants imbriqués trop profondément");
    if (ReadBytes(sizeof Signature) != std::string_view(Signature, sizeof Signature))
        Invalid("signature absente");
    const uint8_t version = ReadU8();
    if (version != StreamVersion)
        throw EStreamError(Ansi("Flux de composants invalide : version ") + std::to_string(version) +
                           Ansi(" non prise en charge"));
    // The returned body is a view, and this reader has already moved past it.
    return ReadStr();
}

std::unique_ptr<QObject> ComponentReader::ReadComponent()
{
    // All parsing happens inside a reader limited to the body, so a bad length inside it cannot
    // read into the next record.
    ComponentReader body(ReadRecordBody(), m_nesting + 1);
    const AnsiString className(body.ReadStr());
    ComponentFactory factory = FindClass(className);
    // An unknown class and a factory that returns null both fail with the same message.
    if (!factory)
        throw EStreamError(Ansi("Classe ") + className + Ansi(" introuvable"));
    std::unique_ptr<QObject> component = factory();
    if (!component)
        throw EStreamError(Ansi("Classe ") + className + Ansi(" introuvable"));
    ReadBodyInto(body, *component);
    return component;
}

void ComponentReader::ReadRootComponent(QObject& root)
{
    ComponentReader body(ReadRecordBody(), m_nesting + 1);
    const AnsiString className(body.ReadStr());
    const AnsiString expected = root.metaObject()->className();
    // The class name must match exactly; a subclass or base class of root is refused.
    if (className != expected)
        throw EStreamError(Ansi("Flux de composants invalide : classe ") + expected + Ansi(" attendue, ") +
                           className + Ansi(" trouvée"));
    ReadBodyInto(body, root);
}

// Reads in the writer's order: name, properties, then children. Any byte left over in the body
// means the declared length and the contents disagree.
void ComponentReader::ReadBodyInto(ComponentReader& body, QObject& component)
{
    const std::string_view name = body.ReadStr();
    component.setObjectName(QString::fromUtf8(name.data(), qsizetype(name.size())));
    for (uint32_t count = body.ReadU32(); count > 0; --count)
        body.ReadProperty(component);
    body.ReadChildren(component);
    if (!body.AtEnd())
        Invalid("longueur d'enregistrement incohérente");
}

void ComponentReader::ReadProperty(QObject& component)
{
    const std::string name(ReadStr());
    const uint8_t kind = ReadU8();
    const AnsiString unknown = Ansi("Propriété ") + name + Ansi(" inexistante");
    // An empty name or one containing a NUL is refused, because the c_str lookup below would
    // otherwise see a shorter name.
    if (name.empty() || name.find('\0') != std::string::npos)
        throw EStreamError(unknown);

    if (kind == uint8_t(Kind::Data)) {
        // The extra data is read from its own bounded sub-reader, and the component must claim it
        // through DefineProperties. Without a claimant it counts as an unknown property.
        ComponentReader data(ReadStr(), m_nesting);
        auto* streamable = dynamic_cast<StreamableComponent*>(&component);
        ReadingFiler filer(name, data);
        if (streamable)
            streamable->DefineProperties(filer);
        if (!filer.Handled())
            throw EStreamError(unknown);
        return;
    }

    const QMetaObject* meta = component.metaObject();
    const int index = meta->indexOfProperty(name.c_str());
    // A missing property gives -1, which falls below this bound, so the test refuses both unknown
    // names and QObject's own properties.
    if (index < QObject::staticMetaObject.propertyCount())
        throw EStreamError(unknown);
    const QMetaProperty property = meta->property(index);
    const AnsiString invalid = Ansi("Valeur invalide pour la propriété ") + name;
    // The kind must match the property's current type, so a stream cannot, for instance, store a
    // string into an int property.
    if (kind != KindOf(property.metaType()) || !property.isWritable())
        throw EStreamError(invalid);

    QVariant value;
    switch (Kind(kind)) {
    case Kind::Bool: {
        const uint8_t b = ReadU8();
        if (b > 1)
            throw EStreamError(invalid);
        value = QVariant(b == 1);
        break;
    }
    case Kind::Int32:
        // Inverse of the writer's cast. For example, FF FF FF FF reads back as -1.
        value = QVariant(int(int32_t(ReadU32())));
        break;
    case Kind::UInt32:
        value = QVariant(uint(ReadU32()));
        break;
    case Kind::Int64:
        value = QVariant(qlonglong(int64_t(ReadU64())));
        break;
    case Kind::Double: {
        const uint64_t bits = ReadU64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        value = QVariant(d);
        break;
    }
    case Kind::Ansi:
        value = QVariant::fromValue(std::string(ReadStr()));
        break;
    case Kind::Utf8: {
        const std::string_view text = ReadStr();
        value = QVariant(QString::fromUtf8(text.data(), qsizetype(text.size())));
        break;
    }
    case Kind::Bytes: {
        const std::string_view bytes = ReadStr();
        value = QVariant(QByteArray(bytes.data(), qsizetype(bytes.size())));
        break;
    }
    case Kind::Data:
        break;
    }
    if (!property.write(&component, value))
        throw EStreamError(invalid);
}

// Each child is read with no owner and then parented to component; release then stops the
// unique_ptr from deleting what the parent now owns. Children read before a failure stay attached.
void ComponentReader::ReadChildren(QObject& component)
{
    for (uint32_t count = ReadU32(); count > 0; --count) {
        std::unique_ptr<QObject> child = ReadComponent();
        child->setParent(&component);
        child.release();
    }
}
