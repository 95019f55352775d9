// Tests of the component stream: published properties of every kind and
// children written and read back, creation by registered class name, and the
// reader's refusals of damaged or hostile streams.
#include "tools/ComponentStream.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <climits>

namespace {

// A component with one published property of every streamed kind, one that
// is not stored, one read-only and one of a kind that is not streamed.
class StreamProbe : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Flag MEMBER m_flag)
    Q_PROPERTY(int Number MEMBER m_number)
    Q_PROPERTY(uint Unsigned MEMBER m_unsigned)
    Q_PROPERTY(qint64 Big MEMBER m_big)
    Q_PROPERTY(double Ratio MEMBER m_ratio)
    Q_PROPERTY(std::string Ansi MEMBER m_ansi)
    Q_PROPERTY(QString Text MEMBER m_text)
    Q_PROPERTY(QByteArray Bytes MEMBER m_bytes)
    Q_PROPERTY(int Transient MEMBER m_transient STORED false)
    Q_PROPERTY(int ReadOnly READ ReadOnly)
    Q_PROPERTY(QStringList List MEMBER m_list)

public:
    // The owner becomes the Qt parent. This is how the test builds a tree of children that the
    // writer walks and that the parent later deletes.
    explicit StreamProbe(QObject* owner = nullptr) : QObject(owner) {}
    // ReadOnly has a getter and no setter. A stream entry naming it cannot be assigned and is
    // refused as an invalid value.
    int ReadOnly() const { return 7; }

    bool m_flag = false;
    int m_number = 0;
    uint m_unsigned = 0;
    qint64 m_big = 0;
    double m_ratio = 0;
    std::string m_ansi;
    QString m_text;
    QByteArray m_bytes;
    // Declared STORED false, so the writer leaves it out and a read copy keeps 0.
    int m_transient = 0;
    // QStringList is not a streamed kind, so the writer skips it and the read copy's list stays
    // empty.
    QStringList m_list;
};

// A class that is never registered.
class UnregisteredProbe : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

// Called at the start of each test that reads a StreamProbe. The registry test shows that a second
// call is harmless.
void RegisterProbes()
{
    RegisterClass<StreamProbe>();
}

// Hand-made records for the refusals.
void PutU32(std::string& out, uint32_t v)
{
    // Little-endian: byte i holds bits 8i to 8i+7, so 5 is written as 05 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(char(v >> (8 * i)));
}

// A length-prefixed string: four length bytes, then the bytes with no terminator, so an embedded
// NUL survives. For example, Str("ab") is 02 00 00 00 'a' 'b'.
std::string Str(std::string_view text)
{
    std::string out;
    PutU32(out, uint32_t(text.size()));
    out.append(text);
    return out;
}

// A record as these tests build it has a five-byte header (the signature, then version 1),
// followed by the body as a length-prefixed string. The body holds the class name, the object
// name, the property count with its entries, and the child count with its child records. The
// counts are passed apart from the bytes, so a case can claim more entries than it holds.
std::string Record(const std::string& className, const std::string& properties, uint32_t propertyCount,
                   const std::string& children = "", uint32_t childCount = 0)
{
    std::string body = Str(className) + Str("name");
    PutU32(body, propertyCount);
    body += properties;
    PutU32(body, childCount);
    body += children;
    return std::string("MvCs\x01", 5) + Str(body);
}

// Returns the message of the first EStreamError raised while reading one component, or "no error".
// Any other exception type escapes and fails the test.
std::string ReadError(const std::string& stream)
{
    try {
        ComponentReader reader(stream);
        reader.ReadComponent();
    } catch (const EStreamError& e) {
        return e.Message();
    }
    return "no error";
}

} // namespace

TEST(ComponentStream, PropertiesAndChildrenComeBackAsWritten)
{
    RegisterProbes();
    StreamProbe probe;
    probe.setObjectName("Probe");
    probe.m_flag = true;
    probe.m_number = INT_MIN;
    probe.m_unsigned = UINT_MAX;
    probe.m_big = -1234567890123456789LL;
    probe.m_ratio = -2.5e-300;
    // A NUL, an unassigned byte and 0xFF after the text show that 8-bit strings are stored by
    // length, byte for byte.
    probe.m_ansi = Ansi("Réfectoire ") + std::string("\0\x81\xFF", 3);
    probe.m_text = QStringLiteral("été ✓");
    probe.m_bytes = QByteArray("\0\x01\x02", 3);
    probe.m_transient = 5;
    probe.m_list = QStringList{"lost"};
    // Children are written in creation order and the unregistered one between them is dropped, so
    // the copy has exactly First and Second, in that order.
    auto* first = new StreamProbe(&probe);
    first->setObjectName("First");
    first->m_number = 1;
    new UnregisteredProbe(&probe); // not a registered class: not stored
    auto* second = new StreamProbe(&probe);
    second->setObjectName("Second");
    second->m_number = 2;
    new StreamProbe(second); // grandchild

    ComponentWriter writer;
    writer.WriteComponent(probe);
    ComponentReader reader(writer.Data());
    std::unique_ptr<QObject> read = reader.ReadComponent();
    // One record holds its children nested inside, so reading the root consumes the whole buffer.
    EXPECT_TRUE(reader.AtEnd());

    auto* copy = qobject_cast<StreamProbe*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->objectName(), "Probe");
    EXPECT_EQ(copy->m_flag, true);
    EXPECT_EQ(copy->m_number, INT_MIN);
    EXPECT_EQ(copy->m_unsigned, UINT_MAX);
    EXPECT_EQ(copy->m_big, probe.m_big);
    EXPECT_EQ(copy->m_ratio, probe.m_ratio);
    EXPECT_EQ(copy->m_ansi, probe.m_ansi);
    EXPECT_EQ(copy->m_text, probe.m_text);
    EXPECT_EQ(copy->m_bytes, probe.m_bytes);
    // Transient was set to 5 but is not stored, so the freshly created copy keeps its initial 0.
    EXPECT_EQ(copy->m_transient, 0);
    EXPECT_TRUE(copy->m_list.isEmpty());

    const QObjectList children = copy->children();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0]->objectName(), "First");
    EXPECT_EQ(qobject_cast<StreamProbe*>(children[0])->m_number, 1);
    EXPECT_EQ(children[1]->objectName(), "Second");
    EXPECT_EQ(qobject_cast<StreamProbe*>(children[1])->m_number, 2);
    // The unnamed grandchild comes back under Second, so children nest at every level.
    EXPECT_EQ(children[1]->children().size(), 1);
}

TEST(ComponentStream, ARecordIsReadIntoARootOfItsOwnClass)
{
    RegisterProbes();
    StreamProbe probe;
    probe.setObjectName("Root");
    probe.m_number = 42;
    ComponentWriter writer;
    writer.WriteComponent(probe);
    // Two records are written. The first fills root; the second is the one that the class check on
    // other refuses.
    writer.WriteComponent(probe);

    ComponentReader reader(writer.Data());
    StreamProbe root;
    // Fills an existing object instead of creating one. The record's class name must match the
    // object's class.
    reader.ReadRootComponent(root);
    EXPECT_EQ(root.objectName(), "Root");
    EXPECT_EQ(root.m_number, 42);

    UnregisteredProbe other;
    try {
        reader.ReadRootComponent(other);
        FAIL() << "no error";
    } catch (const EStreamError& e) {
        EXPECT_EQ(
            e.Message(),
            Ansi("Flux de composants invalide : classe UnregisteredProbe attendue, StreamProbe trouvée"));
    }
}

TEST(ComponentStream, TheRegistryFindsRegisteredClassesOnly)
{
    RegisterProbes();
    // A second registration must neither fail nor upset the lookup.
    RegisterProbes();
    ComponentFactory factory = FindClass("StreamProbe");
    ASSERT_TRUE(factory);
    // The factory returns a new owned object of the registered class.
    EXPECT_NE(qobject_cast<StreamProbe*>(factory().get()), nullptr);
    EXPECT_FALSE(FindClass("UnregisteredProbe"));
    EXPECT_FALSE(FindClass(""));
}

TEST(ComponentStream, AnUnregisteredClassNameFailsClearly)
{
    UnregisteredProbe probe;
    ComponentWriter writer;
    // Writing needs no registration; the class name is only looked up when reading.
    writer.WriteComponent(probe);
    EXPECT_EQ(ReadError(writer.Data()), "Classe UnregisteredProbe introuvable");
}

TEST(ComponentStream, EveryShortStreamFails)
{
    RegisterProbes();
    StreamProbe probe;
    probe.m_ansi = "text";
    new StreamProbe(&probe);
    ComponentWriter writer;
    writer.WriteComponent(probe);
    const std::string& full = writer.Data();
    // Every prefix, from empty to one byte short, must give the same end-of-stream message
    // wherever the cut falls. The string property and the child make some cuts land inside a
    // string and inside a nested record.
    for (size_t length = 0; length < full.size(); ++length)
        EXPECT_EQ(ReadError(full.substr(0, length)), "Flux de composants invalide : fin de flux inattendue")
            << length;
}

TEST(ComponentStream, DamagedAndHostileRecordsAreRefused)
{
    RegisterProbes();
    // A property entry: the name Number, a one-byte kind tag, then a four-byte little-endian value
    // of 1.
    const std::string number = Str("Number") + '\x02' + std::string("\x01\0\0\0", 4);
    const std::string good = Record("StreamProbe", number, 1);
    // The control case: each refusal below differs from this record in one point.
    ASSERT_EQ(ReadError(good), "no error");

    std::string badSignature = good;
    badSignature[0] = 'X';
    std::string badVersion = good;
    // Byte 4 is the version that follows the four signature bytes.
    badVersion[4] = '\x02';
    std::string longBody = good;
    // Byte 5 is the low byte of the body length. Raising it by one and appending a byte keeps the
    // stream long enough, but the fields no longer fill the declared length.
    longBody[5] += 1;
    longBody += 'x';
    // Only the header, then a body length of 4294967295 with three bytes behind it. This must be
    // reported as an early end of the stream.
    std::string hugeLength = good.substr(0, 5);
    PutU32(hugeLength, 0xFFFFFFFFu);
    hugeLength += "xyz";

    std::string nested = Record("StreamProbe", "", 0);
    // MaxComponentNesting + 1 wrappers around a leaf make a chain of MaxComponentNesting + 2
    // nested records, which must be refused as too deep.
    for (int depth = 0; depth < MaxComponentNesting + 1; ++depth)
        nested = Record("StreamProbe", "", 0, nested, 1);

    // Counts of 5 properties or a billion children with nothing behind them fail as short streams.
    // A name with an embedded NUL is reported with its bytes intact. objectName is not accepted as
    // a property entry. Whether a bad entry is reported as nonexistent or as an invalid value
    // depends on both the name and the kind byte, as each case pins down.
    const std::pair<std::string, std::string> cases[] = {
        {badSignature, "Flux de composants invalide : signature absente"},
        {badVersion, "Flux de composants invalide : version 2 non prise en charge"},
        {longBody, Ansi("Flux de composants invalide : longueur d'enregistrement incohérente")},
        {hugeLength, "Flux de composants invalide : fin de flux inattendue"},
        {Record("StreamProbe", number, 5), "Flux de composants invalide : fin de flux inattendue"},
        {Record("StreamProbe", "", 0, "", 1000000000),
         "Flux de composants invalide : fin de flux inattendue"},
        {Record("StreamProbe", Str("Missing") + '\x02' + std::string(4, '\0'), 1),
         Ansi("Propriété Missing inexistante")},
        {Record("StreamProbe", Str("objectName") + '\x07' + Str("x"), 1),
         Ansi("Propriété objectName inexistante")},
        {Record("StreamProbe", Str(std::string("Number\0x", 8)) + '\x02' + std::string(4, '\0'), 1),
         Ansi("Propriété Number") + std::string("\0x", 2) + Ansi(" inexistante")},
        {Record("StreamProbe", Str("Number") + '\x06' + Str("12"), 1),
         Ansi("Valeur invalide pour la propriété Number")},
        {Record("StreamProbe", Str("Flag") + '\x01' + '\x02', 1),
         Ansi("Valeur invalide pour la propriété Flag")},
        {Record("StreamProbe", Str("ReadOnly") + '\x02' + std::string(4, '\0'), 1),
         Ansi("Valeur invalide pour la propriété ReadOnly")},
        {Record("StreamProbe", Str("Number") + '\x09' + Str(""), 1), Ansi("Propriété Number inexistante")},
        {Record("StreamProbe", Str("Number") + '\x63', 1), Ansi("Valeur invalide pour la propriété Number")},
        {nested, Ansi("Flux de composants invalide : composants imbriqués trop profondément")},
    };
    // Each case is read by a fresh reader, so one refusal cannot affect the next.
    for (const auto& [stream, message] : cases)
        EXPECT_EQ(ReadError(stream), message);
}

#include "test_ComponentStream.moc"
