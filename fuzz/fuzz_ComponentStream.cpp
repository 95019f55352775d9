// libFuzzer target for the component stream reader: any bytes must either load
// or fail with EStreamError, without crashes, leaks or unbounded allocation.
// ZorTextFile is left unregistered here: assigning its path creates files.
#include "tools/ComponentStream.h"
#include "tools/TarnTools.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// A component with one published property of every streamed kind.
class FuzzProbe : public QObject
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

public:
    explicit FuzzProbe(QObject* owner = nullptr) : QObject(owner) {}

    bool m_flag = false;
    int m_number = 0;
    uint m_unsigned = 0;
    qint64 m_big = 0;
    double m_ratio = 0;
    std::string m_ansi;
    QString m_text;
    QByteArray m_bytes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        RegisterClass<ZorListComponents>();
        RegisterClass<FuzzProbe>();
        return true;
    }();
    (void)registered;

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        ComponentReader reader(bytes);
        while (!reader.AtEnd())
            reader.ReadComponent();
    } catch (const EStreamError&) {
    }
    try {
        FuzzProbe root;
        ComponentReader(bytes).ReadRootComponent(root);
    } catch (const EStreamError&) {
    }
    return 0;
}

#include "fuzz_ComponentStream.moc"
